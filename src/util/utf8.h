// UTF-8 checks and the lossy conversion used wherever bytes of unknown
// encoding (file names, arguments) are shown to users.
#ifndef MARROWKIT_SRC_UTIL_UTF8_H_
#define MARROWKIT_SRC_UTIL_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace marrowkit {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The length of the longest prefix of `bytes` that is well-formed UTF-8.
std::size_t valid_utf8_prefix(std::string_view bytes);

// `bytes` with every maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_UTF8_H_

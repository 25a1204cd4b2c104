// UTF-8 checks and the lossy conversion used wherever bytes of unknown
// encoding (file names, arguments) are shown to users.
#ifndef MARROWKIT_SRC_UTIL_UTF8_H_
#define MARROWKIT_SRC_UTIL_UTF8_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace marrowkit {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The length of the longest prefix of `bytes` that is well-formed UTF-8.
std::size_t valid_utf8_prefix(std::string_view bytes);

// Where bytes stop being well-formed UTF-8: the length of the well-formed
// prefix, then the length of the maximal ill-formed subsequence after it, or
// no length when that subsequence runs into the end of the bytes (more
// bytes could still complete it).
struct Utf8Error {
  std::size_t valid_up_to;
  std::optional<std::size_t> error_length;

  // "invalid utf-8 sequence of N bytes from index I", or "incomplete utf-8
  // byte sequence from index I" when the sequence runs into the end.
  std::string text() const;

  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

// The first error of `bytes`, or nullopt when they are well-formed.
std::optional<Utf8Error> first_utf8_error(std::string_view bytes);

// `bytes` with every maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_UTF8_H_

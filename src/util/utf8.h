// UTF-8 checks, the lossy conversion used wherever bytes of unknown
// encoding (file names, arguments) are shown to users, and the escaping of
// control characters in outside text before it reaches a terminal.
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

// Outside text (a file name, a value of the options file, a path from the
// command line) made safe to show on a terminal in one line: every C0
// control character and DEL becomes \x and two hexadecimal digits ("\x1b",
// "\x0a"), every C1 control character (U+0080 to U+009F) becomes \u{..}
// ("\u{9b}"). Nothing else changes, ill-formed bytes included, so such text
// can neither move the cursor, recolour or retitle the terminal, nor break
// a log line in two.
std::string escape_control_characters(std::string_view text);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_UTF8_H_

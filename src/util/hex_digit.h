// The value of one hexadecimal digit, as escapes and identifiers in text
// spell them.
#ifndef MARROWKIT_SRC_UTIL_HEX_DIGIT_H_
#define MARROWKIT_SRC_UTIL_HEX_DIGIT_H_

namespace marrowkit {

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other byte.
constexpr int hex_digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_HEX_DIGIT_H_

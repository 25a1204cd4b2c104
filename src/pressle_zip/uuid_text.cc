/*
 * Picks the accepted form by length alone, checks and strips any wrapper, and passes the rest to
 * one digit parser; a bad character anywhere gives nullopt, not a partial number.
 */
#include "src/pressle_zip/uuid_text.h"

#include "src/util/hex_digit.h"

namespace marrowkit {
namespace {

std::optional<Uint128> parse_digits(std::string_view text, bool hyphenated) {
  Uint128 value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Four fixed hyphens leave 36 - 4 = 32 digits of 4 bits, exactly 128, so the shift drops no
    // digit.
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int digit = hex_digit_value(static_cast<unsigned char>(text[i]));
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<unsigned>(digit);
  }
  return value;
}

}  // namespace

std::optional<Uint128> parse_uuid_text(std::string_view text) {
  switch (text.size()) {
    case 32:
      return parse_digits(text, false);
    case 36:
      return parse_digits(text, true);
    case 38:
      if (text.front() != '{' || text.back() != '}') return std::nullopt;
      return parse_digits(text.substr(1, 36), true);
    case 45:
      // The prefix is matched in lower case only; 9 + 36 = 45 characters.
      if (!text.starts_with("urn:uuid:")) return std::nullopt;
      return parse_digits(text.substr(9), true);
    default:
      return std::nullopt;
  }
}

}  // namespace marrowkit

/*
 * Parses one JSON document by recursive descent, pulling bytes from a JsonByteSource block by
 * block. Reader keeps a cursor in the current block and fetches the next one when the cursor
 * reaches its end, so strings and numbers are copied out before each refill. A parse method that
 * fails sets error_ and returns false, and its callers pass that up to read_document(), which
 * returns the error. Methods that take c expect the byte under the cursor. Positions come from
 * running offsets, so they don't depend on where blocks split.
 */
#include "src/json/json_reader.h"

#include <array>
#include <charconv>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "src/json/json_comment_stripper.h"
#include "src/util/hex_digit.h"
#include "src/util/internal_error.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

// Bytes that end a run of plain string content: the closing quote, a
// backslash and the control characters.
constexpr std::array<bool, 256> make_string_stops() {
  std::array<bool, 256> stops{};
  for (std::size_t c = 0; c < 0x20; ++c) stops[c] = true;
  stops['"'] = true;
  stops['\\'] = true;
  return stops;
}
constexpr std::array<bool, 256> kStringStops = make_string_stops();

// Takes an int so that kEnd and kFailed, both negative, can be tested too and count as no digit.
constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// Picks the shortest UTF-8 form: U+00E9 becomes C3 A9. The code point must not be a surrogate,
// which parse_unicode_escape() rules out before calling.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Whether a float literal that std::from_chars found out of range is too
// large (rather than too close to zero): its leading digit's power of ten
// plus its exponent is not negative.
bool literal_overflows(std::string_view literal) {
  std::size_t i = literal.starts_with('-') ? 1 : 0;
  // The power of ten of the first nonzero digit: 2 for 123, -3 for 0.001.
  std::int64_t leading_power = 0;
  std::int64_t integer_digits = 0;
  std::optional<std::int64_t> first_significant;
  for (; i < literal.size() && is_digit(literal[i]); ++i, ++integer_digits) {
    if (!first_significant && literal[i] != '0') first_significant = integer_digits;
  }
  if (first_significant) {
    leading_power = integer_digits - 1 - *first_significant;
  } else if (i < literal.size() && literal[i] == '.') {
    std::int64_t fraction_digit = 0;
    for (++i; i < literal.size() && is_digit(literal[i]); ++i, ++fraction_digit) {
      if (!first_significant && literal[i] != '0') first_significant = fraction_digit;
    }
    leading_power = -(first_significant.value_or(0) + 1);
  }
  while (i < literal.size() && literal[i] != 'e' && literal[i] != 'E') ++i;
  std::int64_t exponent = 0;
  if (i < literal.size()) {
    ++i;
    bool negative = false;
    if (literal[i] == '+' || literal[i] == '-') negative = literal[i++] == '-';
    for (; i < literal.size(); ++i) {
      // Once the exponent reaches 1'000'000'000 further digits are dropped, which keeps it below
      // 10^10 and clear of 64-bit overflow.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (literal[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // 1e400 gives 0 + 400, too large; 0.001e-400 gives -3 - 400, too close to zero.
  return leading_power + exponent >= 0;
}

class Reader {
 public:
  explicit Reader(JsonByteSource& source) : source_(source) {}

  std::expected<JsonValue, JsonError> read_document() {
    JsonValue value;
    int c = skip_whitespace();
    if (c == kEnd) {
      fail_here(JsonErrorCode::kEofWhileParsingValue);
    } else if (c != kFailed && parse_value(value, c)) {
      c = skip_whitespace();
      if (c >= 0) {
        fail_at_byte(JsonErrorCode::kTrailingCharacters);
      } else if (c == kEnd) {
        return value;
      }
    }
    return std::unexpected(std::move(*error_));
  }

 private:
  // Both are negative so that they can't collide with a byte value; c >= 0 means a real byte.
  static constexpr int kEnd = -1;
  static constexpr int kFailed = -2;  // the source failed; error_ is set

  // Offset of p within the whole input. With no block loaded the pointers are null and the result
  // is the count of bytes consumed, which errors at the end of input rely on.
  std::size_t offset_of(const std::uint8_t* p) const {
    return consumed_before_block_ + static_cast<std::size_t>(p - block_begin_);
  }

  // The current byte, or kEnd / kFailed; nothing is consumed.
  int peek() {
    if (cur_ != end_) return *cur_;
    return refill();
  }

  // Called only with the cursor at the end of the block. The old block's length is added to the
  // total first, because next_block() ends that block's validity. at_end_ keeps the source from
  // being asked again after its empty block.
  int refill() {
    if (at_end_) return kEnd;
    for (;;) {
      consumed_before_block_ += static_cast<std::size_t>(end_ - block_begin_);
      block_begin_ = cur_ = end_ = nullptr;
      auto block = source_.next_block();
      if (!block) {
        error_ = JsonError::io(std::move(block.error()));
        return kFailed;
      }
      if (block->empty()) {
        at_end_ = true;
        return kEnd;
      }
      block_begin_ = cur_ = block->data();
      end_ = cur_ + block->size();
      return *cur_;
    }
  }

  // Expects cur_ to be past the line feed already, so that line_start_ is the offset of the next
  // line's first byte.
  void note_line_feed_consumed() {
    ++line_;
    line_start_ = offset_of(cur_);
  }

  // Consumes one byte (which must be there), keeping track of lines.
  void advance_tracking_lines() {
    const bool line_feed = *cur_ == '\n';
    ++cur_;
    if (line_feed) note_line_feed_consumed();
  }

  // Skips whitespace; returns the next byte (not consumed), kEnd or kFailed.
  int skip_whitespace() {
    for (;;) {
      while (cur_ != end_) {
        const std::uint8_t c = *cur_;
        if (c > ' ') return c;
        if (c == ' ' || c == '\t' || c == '\r') {
          ++cur_;
        } else if (c == '\n') {
          ++cur_;
          note_line_feed_consumed();
        } else {
          return c;
        }
      }
      if (const int c = refill(); c < 0) return c;
    }
  }

  // An error just past the byte under the cursor.
  bool fail_at_byte(JsonErrorCode code) {
    if (*cur_ == '\n') {
      error_ = JsonError::at(code, line_ + 1, 0);
    } else {
      error_ = JsonError::at(code, line_, offset_of(cur_) + 1 - line_start_);
    }
    return false;
  }

  // An error just past the bytes consumed so far.
  bool fail_here(JsonErrorCode code) {
    error_ = JsonError::at(code, line_, offset_of(cur_) - line_start_);
    return false;
  }

  // Skips white space; the byte there in `c`. False, with the error set,
  // after a read error or at the end (the error `at_end`).
  bool next_token(int& c, JsonErrorCode at_end) {
    c = skip_whitespace();
    if (c == kFailed) return false;
    if (c == kEnd) return fail_here(at_end);
    return true;
  }

  // Parses the value that starts with `c`, the byte under the cursor.
  bool parse_value(JsonValue& out, int c) {
    switch (c) {
      case 'n':
        out = nullptr;
        return parse_ident("ull");
      case 't':
        out = true;
        return parse_ident("rue");
      case 'f':
        out = false;
        return parse_ident("alse");
      case '"':
        ++cur_;
        return parse_string(out.storage().emplace<std::string>());
      case '[':
        return parse_array(out);
      case '{':
        return parse_object(out);
      default:
        if (c == '-' || is_digit(c)) return parse_number(out, c);
        return fail_at_byte(JsonErrorCode::kExpectedSomeValue);
    }
  }

  // Consumes the first letter, then takes each further byte through peek(), since a block may end
  // inside the word. What follows isn't checked here: in nullx the caller finds the x and fails.
  bool parse_ident(std::string_view rest) {
    ++cur_;
    for (const char expected : rest) {
      const int c = peek();
      if (c == kFailed) return false;
      if (c == kEnd) return fail_here(JsonErrorCode::kEofWhileParsingValue);
      if (c != static_cast<std::uint8_t>(expected)) return fail_at_byte(JsonErrorCode::kExpectedSomeIdent);
      ++cur_;
    }
    return true;
  }

  // Called with the opening quote consumed.
  bool parse_string(std::string& out) {
    std::uint8_t high_bits = 0;
    for (;;) {
      const std::uint8_t* p = cur_;
      while (p != end_ && !kStringStops[*p]) high_bits |= *p++;
      out.append(reinterpret_cast<const char*>(cur_), static_cast<std::size_t>(p - cur_));
      cur_ = p;
      if (cur_ == end_) {
        const int c = refill();
        if (c == kFailed) return false;
        if (c == kEnd) return fail_here(JsonErrorCode::kEofWhileParsingString);
        continue;
      }
      const std::uint8_t c = *cur_;
      if (c == '"') {
        ++cur_;
        // Escapes add only well-formed UTF-8, so without a raw byte of 0x80 or above the string
        // needs no check.
        if ((high_bits & 0x80) != 0 && !is_valid_utf8(out)) {
          return fail_here(JsonErrorCode::kInvalidUnicodeCodePoint);
        }
        return true;
      }
      if (c != '\\') return fail_at_byte(JsonErrorCode::kControlCharacterWhileParsingString);
      ++cur_;
      if (!parse_escape(out)) return false;
    }
  }

  // Called with the backslash consumed.
  bool parse_escape(std::string& out) {
    const int c = peek();
    if (c == kFailed) return false;
    if (c == kEnd) return fail_here(JsonErrorCode::kEofWhileParsingString);
    char decoded;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        decoded = static_cast<char>(c);
        break;
      case 'b':
        decoded = '\b';
        break;
      case 'f':
        decoded = '\f';
        break;
      case 'n':
        decoded = '\n';
        break;
      case 'r':
        decoded = '\r';
        break;
      case 't':
        decoded = '\t';
        break;
      case 'u':
        ++cur_;
        return parse_unicode_escape(out);
      default:
        return fail_at_byte(JsonErrorCode::kInvalidEscape);
    }
    ++cur_;
    out.push_back(decoded);
    return true;
  }

  // Reads the four hexadecimal digits of a "\u" escape.
  bool read_hex_escape(std::uint32_t& unit) {
    bool valid = true;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = peek();
      if (c == kFailed) return false;
      if (c == kEnd) return fail_here(JsonErrorCode::kEofWhileParsingString);
      const int digit = hex_digit_value(static_cast<std::uint8_t>(c));
      valid = valid && digit >= 0;
      unit = unit * 16 + static_cast<std::uint32_t>(digit < 0 ? 0 : digit);
      advance_tracking_lines();
    }
    return valid || fail_here(JsonErrorCode::kInvalidEscape);
  }

  // Called with "\u" consumed.
  bool parse_unicode_escape(std::string& out) {
    std::uint32_t unit;
    if (!read_hex_escape(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_here(JsonErrorCode::kLoneLeadingSurrogateInHexEscape);
    if (unit < 0xD800 || unit > 0xDBFF) {
      append_utf8(out, unit);
      return true;
    }
    // A leading surrogate: "\u" and a trailing one must follow.
    for (const char expected : {'\\', 'u'}) {
      const int c = peek();
      if (c == kFailed) return false;
      if (c == kEnd) return fail_here(JsonErrorCode::kEofWhileParsingString);
      if (c != expected) return fail_at_byte(JsonErrorCode::kUnexpectedEndOfHexEscape);
      ++cur_;
    }
    std::uint32_t trailing;
    if (!read_hex_escape(trailing)) return false;
    if (trailing < 0xDC00 || trailing > 0xDFFF) return fail_here(JsonErrorCode::kLoneLeadingSurrogateInHexEscape);
    // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (trailing - 0xDC00));
    return true;
  }

  // Appends the digits under the cursor to number_text_.
  int take_digits() {
    for (;;) {
      const std::uint8_t* p = cur_;
      while (p != end_ && is_digit(*p)) ++p;
      number_text_.append(reinterpret_cast<const char*>(cur_), static_cast<std::size_t>(p - cur_));
      cur_ = p;
      if (cur_ != end_) return *cur_;
      if (const int c = refill(); !is_digit(c)) return c;
    }
  }

  // The digit that must follow "-", "." or an exponent mark.
  bool expect_digit(int c) {
    if (c == kFailed) return false;
    if (c == kEnd) return fail_here(JsonErrorCode::kEofWhileParsingValue);
    if (!is_digit(c)) return fail_at_byte(JsonErrorCode::kInvalidNumber);
    return true;
  }

  // Checks the grammar while copying the number into number_text_, then converts the copy. A
  // fraction, an exponent or a magnitude beyond the integer types makes it a double.
  bool parse_number(JsonValue& out, int c) {
    number_text_.clear();
    const bool negative = c == '-';
    if (negative) {
      number_text_.push_back('-');
      ++cur_;
      c = peek();
      if (!expect_digit(c)) return false;
    }
    if (c == '0') {
      number_text_.push_back('0');
      ++cur_;
      c = peek();
      if (is_digit(c)) return fail_at_byte(JsonErrorCode::kInvalidNumber);
    } else {
      c = take_digits();
    }
    bool is_float = false;
    if (c == '.') {
      is_float = true;
      number_text_.push_back('.');
      ++cur_;
      c = peek();
      if (!expect_digit(c)) return false;
      c = take_digits();
    }
    if (c == 'e' || c == 'E') {
      is_float = true;
      number_text_.push_back('e');
      ++cur_;
      c = peek();
      if (c == '+' || c == '-') {
        number_text_.push_back(static_cast<char>(c));
        ++cur_;
        c = peek();
      }
      if (!expect_digit(c)) return false;
      c = take_digits();
    }
    // A source error right after a digit surfaces here; kEnd is fine, since a number may end the
    // input.
    if (c == kFailed) return false;

    const char* first = number_text_.data();
    const char* last = first + number_text_.size();
    if (!is_float) {
      std::uint64_t magnitude = 0;
      const auto [end, error] = std::from_chars(first + (negative ? 1 : 0), last, magnitude);
      if (error == std::errc() && end == last) {
        // -0 has magnitude 0 and is stored as unsigned 0, while -0.0 takes the double path and
        // keeps its sign.
        if (!negative || magnitude == 0) {
          out = magnitude;
          return true;
        }
        // 2^63 itself is allowed, as the lowest int64_t. The unsigned subtraction wraps modulo
        // 2^64, where negating a signed value would overflow.
        if (magnitude <= std::uint64_t{1} << 63) {
          out = static_cast<std::int64_t>(std::uint64_t{0} - magnitude);
          return true;
        }
      }
      // Beyond both integer types: a float.
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars reports too large and too small alike and leaves value unchanged, so the text
    // decides: 1e400 is an error, -1e-400 becomes -0.0.
    if (error == std::errc::result_out_of_range) {
      if (literal_overflows(number_text_)) return fail_here(JsonErrorCode::kNumberOutOfRange);
      value = negative ? -0.0 : 0.0;
    } else if (error != std::errc() || end != last) {
      internal_error("A validated JSON number did not convert: " + number_text_);
    }
    out = value;
    return true;
  }

  // Counts down before comparing, so a limit of N lets N - 1 levels open and the Nth bracket
  // fails. Callers give the level back at the closing bracket; after a failure nobody does, as
  // parsing ends there.
  bool enter_nesting() {
    if (--remaining_depth_ == 0) return fail_at_byte(JsonErrorCode::kRecursionLimitExceeded);
    ++cur_;
    return true;
  }

  // Arrays and objects collect their elements on a scratch stack shared by
  // all levels, so each gets one allocation of its final size.
  bool parse_array(JsonValue& out) {
    if (!enter_nesting()) return false;
    // Elements from base up belong to this array, those below to arrays still open around it. An
    // index, because push_back() may reallocate and invalidate iterators.
    const std::size_t base = element_stack_.size();
    int c;
    if (!next_token(c, JsonErrorCode::kEofWhileParsingList)) return false;
    if (c != ']') {
      for (;;) {
        // Parsed into a local, since nested arrays push to the same stack and could move a slot in
        // it.
        JsonValue element;
        if (!parse_value(element, c)) return false;
        element_stack_.push_back(std::move(element));
        if (!next_token(c, JsonErrorCode::kEofWhileParsingList)) return false;
        if (c == ']') break;
        if (c != ',') return fail_at_byte(JsonErrorCode::kExpectedListCommaOrEnd);
        ++cur_;
        if (!next_token(c, JsonErrorCode::kEofWhileParsingValue)) return false;
        if (c == ']') return fail_at_byte(JsonErrorCode::kTrailingComma);
      }
    }
    ++cur_;
    ++remaining_depth_;
    // Nested arrays have removed their own elements by now. In [1,[2,3],4] the inner array has
    // base 1, takes 2 and 3 off and comes back as one element, so the outer one finds three from
    // base 0.
    const auto first = element_stack_.begin() + static_cast<std::ptrdiff_t>(base);
    out.storage().emplace<JsonArray>(std::make_move_iterator(first), std::make_move_iterator(element_stack_.end()));
    element_stack_.erase(first, element_stack_.end());
    return true;
  }

  // Small objects are searched for repeated keys on the stack; one that
  // grows past kStackedMembers moves into its JsonObject, which indexes it.
  static constexpr std::size_t kStackedMembers = 12;

  // Follows parse_array(), but members stay on member_stack_ only while large is null. Once
  // add_member() sets it, the object already lives in out and there is nothing left to move at the
  // end.
  bool parse_object(JsonValue& out) {
    if (!enter_nesting()) return false;
    const std::size_t base = member_stack_.size();
    // Points into out, which is a local of a calling method and stays in place until this one
    // returns.
    JsonObject* large = nullptr;
    int c;
    if (!next_token(c, JsonErrorCode::kEofWhileParsingObject)) return false;
    if (c != '}') {
      for (;;) {
        if (c != '"') return fail_at_byte(JsonErrorCode::kKeyMustBeAString);
        ++cur_;
        std::string key;
        if (!parse_string(key)) return false;
        if (!next_token(c, JsonErrorCode::kEofWhileParsingObject)) return false;
        if (c != ':') return fail_at_byte(JsonErrorCode::kExpectedColon);
        ++cur_;
        if (!next_token(c, JsonErrorCode::kEofWhileParsingValue)) return false;
        JsonValue value;
        if (!parse_value(value, c)) return false;
        add_member(out, base, large, std::move(key), std::move(value));
        if (!next_token(c, JsonErrorCode::kEofWhileParsingObject)) return false;
        if (c == '}') break;
        if (c != ',') return fail_at_byte(JsonErrorCode::kExpectedObjectCommaOrEnd);
        ++cur_;
        if (!next_token(c, JsonErrorCode::kEofWhileParsingValue)) return false;
        if (c == '}') return fail_at_byte(JsonErrorCode::kTrailingComma);
      }
    }
    ++cur_;
    ++remaining_depth_;
    if (large == nullptr) {
      const auto first = member_stack_.begin() + static_cast<std::ptrdiff_t>(base);
      out.storage().emplace<JsonObject>(
          std::vector<JsonMember>(std::make_move_iterator(first), std::make_move_iterator(member_stack_.end())));
      member_stack_.erase(first, member_stack_.end());
    }
    return true;
  }

  // A repeated key keeps its first position and takes the last value.
  void add_member(JsonValue& out, std::size_t base, JsonObject*& large, std::string key, JsonValue value) {
    if (large != nullptr) {
      large->insert_or_assign(std::move(key), std::move(value));
      return;
    }
    for (std::size_t i = base; i < member_stack_.size(); ++i) {
      if (member_stack_[i].first == key) {
        member_stack_[i].second = std::move(value);
        return;
      }
    }
    member_stack_.emplace_back(std::move(key), std::move(value));
    // The 13th distinct key triggers the move; later members go straight to the JsonObject.
    if (member_stack_.size() - base > kStackedMembers) {
      const auto first = member_stack_.begin() + static_cast<std::ptrdiff_t>(base);
      large = &out.storage().emplace<JsonObject>(
          std::vector<JsonMember>(std::make_move_iterator(first), std::make_move_iterator(member_stack_.end())));
      member_stack_.erase(first, member_stack_.end());
    }
  }

  JsonByteSource& source_;
  // The current block and the cursor in it; all three are null before the first block and after
  // the end of input.
  const std::uint8_t* block_begin_ = nullptr;
  const std::uint8_t* cur_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::size_t consumed_before_block_ = 0;
  bool at_end_ = false;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;  // offset of the current line's first byte
  // One more than the number of levels that may still be opened.
  int remaining_depth_ = kJsonNestingLimit;
  std::string number_text_;
  std::vector<JsonValue> element_stack_;
  std::vector<JsonMember> member_stack_;
  std::optional<JsonError> error_;
};

}  // namespace

// On success the source has been read to its end, since trailing whitespace is skipped too. A byte
// order mark isn't skipped here and fails as "expected value".
std::expected<JsonValue, JsonError> read_json(JsonByteSource& source) {
  return Reader(source).read_document();
}

std::expected<JsonValue, JsonError> read_json_text(std::span<const std::uint8_t> bytes, JsonSyntax syntax) {
  // Drops a UTF-8 byte order mark; columns are then counted from the byte after it.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
  if (syntax == JsonSyntax::kStrict) {
    JsonSpanSource source(bytes);
    return read_json(source);
  }
  // The default settings allow all three comment styles. The source only views bytes, which must
  // stay valid during the call.
  JsonCommentStripper source(bytes, CommentSettings{});
  return read_json(source);
}

}  // namespace marrowkit

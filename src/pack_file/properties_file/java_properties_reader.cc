#include "src/pack_file/properties_file/java_properties_reader.h"

#include <algorithm>

#include "src/pack_file/properties_file/windows_1252.h"
#include "src/util/hex_digit.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

bool is_blank(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\f';
}
bool is_line_end(std::uint8_t c) {
  return c == '\n' || c == '\r';
}

}  // namespace

std::uint8_t JavaPropertiesReader::take() {
  const std::uint8_t c = text_[position_++];
  // CR LF is one line end.
  if (c == '\r' || (c == '\n' && !after_cr_)) ++natural_line_;
  after_cr_ = c == '\r';
  return c;
}

bool JavaPropertiesReader::read_logical_line() {
  line_.clear();
  segments_.clear();
  bool skip_blanks = true;       // at the start of a natural line
  bool continuing = false;       // in a continuation line's leading blanks
  bool odd_backslashes = false;  // line_ ends in an odd run of "\"
  bool skip_lf = false;          // a continuation ended in CR
  for (;;) {
    if (position_ == text_.size()) {
      if (line_.empty()) return false;
      if (odd_backslashes) line_.pop_back();
      return true;
    }
    const std::uint64_t line_of_byte = natural_line_;
    const std::uint8_t c = take();
    if (skip_lf) {
      skip_lf = false;
      if (c == '\n') continue;
    }
    if (skip_blanks) {
      if (is_blank(c)) continue;
      if (!continuing && is_line_end(c)) continue;
      skip_blanks = false;
      continuing = false;
    }
    // A comment starts wherever the logical line is still empty, also after
    // a continuation that left nothing; it never continues.
    if (line_.empty() && (c == '#' || c == '!')) {
      while (position_ < text_.size() && !is_line_end(take())) {
      }
      skip_blanks = true;
      continue;
    }
    if (!is_line_end(c)) {
      // The first byte of a natural line's part fixes that part's line.
      if (segments_.empty() || segments_.back().first == line_.size()) {
        while (!segments_.empty() && segments_.back().first == line_.size()) segments_.pop_back();
        segments_.emplace_back(line_.size(), line_of_byte);
      }
      line_.push_back(c);
      odd_backslashes = c == '\\' ? !odd_backslashes : false;
      continue;
    }
    if (line_.empty()) {
      skip_blanks = true;
      continue;
    }
    // At the very end of the input a final backslash just goes: a line of
    // only a backslash still makes an empty pair.
    if (position_ == text_.size()) {
      if (odd_backslashes) line_.pop_back();
      return true;
    }
    if (!odd_backslashes) return true;
    // A continuation: the backslash goes, the next line's blanks too.
    line_.pop_back();
    odd_backslashes = false;
    skip_blanks = true;
    continuing = true;
    skip_lf = c == '\r';
    segments_.emplace_back(line_.size(), natural_line_);  // fixed by its first byte
  }
}

std::uint64_t JavaPropertiesReader::line_of(std::size_t offset) const {
  auto after = std::upper_bound(segments_.begin(), segments_.end(), offset,
                                [](std::size_t o, const auto& segment) { return o < segment.first; });
  return after == segments_.begin() ? natural_line_ : std::prev(after)->second;
}

std::expected<void, PropertiesParseError> JavaPropertiesReader::convert(std::size_t begin, std::size_t end,
                                                                        std::u32string& out) const {
  const auto malformed = [&](std::size_t at, const char* what) {
    return std::unexpected(PropertiesParseError{std::string("Malformed \\uxxxx encoding: ") + what, line_of(at)});
  };
  // The code unit of the four hex digits at `at`, or -1 (not hex), or -2
  // (fewer than four bytes left).
  const auto code_unit = [&](std::size_t at) -> long {
    if (end - at < 4) return -2;
    long value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int digit = hex_digit_value(line_[at + k]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  };
  out.clear();
  std::size_t i = begin;
  while (i < end) {
    const std::uint8_t c = line_[i];
    if (c != '\\') {
      out.push_back(decode_windows_1252(c));
      ++i;
      continue;
    }
    // A logical line never ends in a lone backslash.
    if (i + 1 == end) internal_error("Properties escape without a character");
    const std::size_t escape = i;
    const std::uint8_t e = line_[i + 1];
    i += 2;
    switch (e) {
      case 't':
        out.push_back(U'\t');
        continue;
      case 'n':
        out.push_back(U'\n');
        continue;
      case 'f':
        out.push_back(U'\f');
        continue;
      case 'r':
        out.push_back(U'\r');
        continue;
      case 'u':
        break;
      default:
        out.push_back(decode_windows_1252(e));
        continue;
    }
    const long unit = code_unit(i);
    if (unit == -2) return malformed(escape, "not enough digits.");
    if (unit == -1) return malformed(escape, "not hex.");
    i += 4;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return malformed(escape, "invalid character.");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // Only an escaped low surrogate right after completes the character.
      const long low = end - i >= 2 && line_[i] == '\\' && line_[i + 1] == 'u' ? code_unit(i + 2) : -1;
      if (low < 0xDC00 || low > 0xDFFF) return malformed(escape, "invalid character.");
      i += 6;
      out.push_back(static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
      continue;
    }
    out.push_back(static_cast<char32_t>(unit));
  }
  return {};
}

std::optional<JavaPropertiesReader::Item> JavaPropertiesReader::next() {
  if (failed_ || !read_logical_line()) return std::nullopt;
  const std::size_t limit = line_.size();
  std::size_t key_end = 0;
  std::size_t value_begin = limit;
  bool has_separator = false;
  bool odd_backslashes = false;
  for (; key_end < limit; ++key_end) {
    const std::uint8_t c = line_[key_end];
    if (!odd_backslashes && (c == '=' || c == ':')) {
      value_begin = key_end + 1;
      has_separator = true;
      break;
    }
    if (!odd_backslashes && is_blank(c)) {
      value_begin = key_end + 1;
      break;
    }
    odd_backslashes = c == '\\' ? !odd_backslashes : false;
  }
  for (; value_begin < limit; ++value_begin) {
    const std::uint8_t c = line_[value_begin];
    if (is_blank(c)) continue;
    if (!has_separator && (c == '=' || c == ':')) {
      has_separator = true;
      continue;
    }
    break;
  }
  PropertiesPair pair;
  auto converted = convert(0, key_end, pair.key);
  if (converted) converted = convert(value_begin, limit, pair.value);
  if (!converted) {
    failed_ = true;
    return std::unexpected(std::move(converted.error()));
  }
  return pair;
}

}  // namespace marrowkit

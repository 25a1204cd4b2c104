/*
 * Turns a JsonValue tree into JSON text appended to the caller's byte vector. Writer visits the
 * stored alternative and recurses through write for array elements and member values, passing down
 * a depth that serves only for indentation. The bytes all pass through room, which reserves space
 * and advances written_. While a Writer lives the vector is longer than its text, so the result
 * may be read only after the destructor has cut it.
 */
#include "src/json/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

// What a string byte is written as: 0 = itself, else the letter after the
// backslash ('u' for the \u00xx form).
constexpr std::array<char, 256> make_escapes() {
  std::array<char, 256> escapes{};
  // The loop must come first: the assignments below overwrite 'u' for the five control characters
  // that have a short form.
  for (std::size_t c = 0; c < 0x20; ++c) escapes[c] = 'u';
  escapes['\b'] = 'b';
  escapes['\t'] = 't';
  escapes['\n'] = 'n';
  escapes['\f'] = 'f';
  escapes['\r'] = 'r';
  escapes['"'] = '"';
  escapes['\\'] = '\\';
  return escapes;
}
constexpr std::array<char, 256> kEscapes = make_escapes();

// Writes through a raw pointer into `out`, which is grown ahead of the
// writing and cut to the written length at the end.
class Writer {
 public:
  Writer(JsonStyle style, std::vector<std::uint8_t>& out)
      : pretty_(style == JsonStyle::kPretty), out_(out), written_(out.size()) {
    // Uses the capacity already there, with at least 256 bytes to spare; the bytes before written_
    // are the caller's and stay.
    out_.resize(std::max(out_.capacity(), written_ + 256));
  }
  ~Writer() {
    out_.resize(written_);
  }

  void write(const JsonValue& value, std::size_t depth) {
    std::visit([&](const auto& alternative) { write_alternative(alternative, depth); }, value.storage());
  }

 private:
  // The pointer holds only until the next call, since growing may move the buffer. The caller must
  // fill all `count` bytes, as they already count as written.
  std::uint8_t* room(std::size_t count) {
    if (out_.size() - written_ < count) out_.resize(std::max(out_.size() * 2, written_ + count));
    std::uint8_t* at = out_.data() + written_;
    written_ += count;
    return at;
  }
  void put(char c) {
    *room(1) = static_cast<std::uint8_t>(c);
  }
  void put(std::string_view text) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(room(text.size()), text.data(), text.size());
  }
  void put_repeated(std::size_t count, char c) {
    if (count > 0) std::memset(room(count), c, count);
  }
  void put_indent(std::size_t depth) {
    put_repeated(depth * 2, ' ');
  }

  void write_alternative(std::nullptr_t, std::size_t) {
    put("null");
  }
  void write_alternative(bool value, std::size_t) {
    put(value ? "true" : "false");
  }
  void write_alternative(std::uint64_t value, std::size_t) {
    put_integer(value);
  }
  void write_alternative(std::int64_t value, std::size_t) {
    put_integer(value);
  }
  void write_alternative(double value, std::size_t) {
    put_float(value);
  }
  void write_alternative(const std::string& value, std::size_t) {
    put_string(value);
  }

  void write_alternative(const JsonArray& array, std::size_t depth) {
    if (array.empty()) return put("[]");
    put('[');
    for (std::size_t i = 0; i < array.size(); ++i) {
      if (i > 0) put(',');
      if (pretty_) {
        put('\n');
        put_indent(depth + 1);
      }
      write(array[i], depth + 1);
    }
    if (pretty_) {
      put('\n');
      put_indent(depth);
    }
    put(']');
  }

  void write_alternative(const JsonObject& object, std::size_t depth) {
    if (object.empty()) return put("{}");
    put('{');
    bool first = true;
    for (const auto& [key, value] : object) {
      if (!first) put(',');
      first = false;
      if (pretty_) {
        put('\n');
        put_indent(depth + 1);
      }
      put_string(key);
      put(pretty_ ? ": " : ":");
      write(value, depth + 1);
    }
    if (pretty_) {
      put('\n');
      put_indent(depth);
    }
    put('}');
  }

  template <typename Integer>
  void put_integer(Integer value) {
    // The longest 64-bit integers, such as -9223372036854775808, take 20 characters, so the
    // conversion cannot run out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    put(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
  }

  // Splits the number into bare digits and the position of the point, then picks a layout. 1234.5
  // is formatted as 1.2345e+03, giving digits 12345 and point 4, and comes out as 1234.5.
  void put_float(double value) {
    // The shortest round-trip digits, as d.ddde±XX.
    char scientific[40];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    if (result.ec != std::errc()) internal_error("A JSON float could not be formatted");
    const std::string_view text(scientific, static_cast<std::size_t>(result.ptr - scientific));
    const std::size_t e = text.find('e');
    // Infinities and NaN are formatted as words without an 'e', which is how they are caught here.
    if (e == std::string_view::npos) internal_error("A JSON float is not finite");

    std::size_t start = 0;
    if (text[0] == '-') {
      put('-');
      start = 1;
    }
    char digits[24];
    std::size_t length = 0;
    for (std::size_t i = start; i < e; ++i) {
      if (text[i] != '.') digits[length++] = text[i];
    }
    int exponent = 0;  // after "e": "+15", "-07"
    const std::size_t sign = e + 1;
    // std::from_chars accepts a minus sign but not a plus, so the plus is stepped over.
    std::from_chars(text.data() + sign + (text[sign] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // The point stands after `point` digits: 10^(point-1) <= |value| < 10^point.
    const int point = exponent + 1;
    const std::string_view all(digits, length);
    const int count = static_cast<int>(length);
    // Whole values: 100 has the digit 1 and point 3, so two zeros and ".0" follow. Zero has point
    // 1 and gives 0.0.
    if (point >= count && point <= 16) {
      put(all);
      put_repeated(static_cast<std::size_t>(point - count), '0');
      put(".0");
    } else if (point > 0 && point <= 16) {
      put(all.substr(0, static_cast<std::size_t>(point)));
      put('.');
      put(all.substr(static_cast<std::size_t>(point)));
    } else if (point > -5 && point <= 0) {
      put("0.");
      put_repeated(static_cast<std::size_t>(-point), '0');
      put(all);
    } else {
      put(all[0]);
      if (length > 1) {
        put('.');
        put(all.substr(1));
      }
      put('e');
      // Going through an integer drops the plus sign and the padding zero, so e-07 becomes e-7.
      put_integer(static_cast<std::int64_t>(point - 1));
    }
  }

  void put_string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    put('"');
    // Bytes that need no escape are copied in runs: run_start marks the first byte not yet
    // written, and each escape flushes the run before it.
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Without the cast, bytes from 0x80 up could be negative where char is signed and index
      // outside the table.
      const auto byte = static_cast<std::uint8_t>(text[i]);
      const char escape = kEscapes[byte];
      if (escape == 0) continue;
      put(text.substr(run_start, i - run_start));
      run_start = i + 1;
      put('\\');
      put(escape);
      if (escape == 'u') {
        put("00");
        put(kHex[byte >> 4]);
        put(kHex[byte & 0xF]);
      }
    }
    put(text.substr(run_start));
    put('"');
  }

  const bool pretty_;
  std::vector<std::uint8_t>& out_;
  std::size_t written_;
};

}  // namespace

void write_json(const JsonValue& value, JsonStyle style, std::vector<std::uint8_t>& out) {
  // The temporary Writer is destroyed at the end of this statement, which trims `out` before the
  // caller sees it.
  Writer(style, out).write(value, 0);
}

}  // namespace marrowkit

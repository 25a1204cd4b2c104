/*
 * Composes the messages that say why an option value was refused. Fixed phrases are joined with a
 * description of what was found, which describe_value chooses by TOML type, and with what was
 * expected, which name_list can spell out from a table of names. Keys, names and string values
 * pass through append_backticked or quoted, so that control characters show as escapes. Nothing is
 * kept between calls.
 */
#include "src/options/option_messages.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "src/util/internal_error.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

// A key or name of the options file can hold any character: its control
// characters are shown escaped.
void append_backticked(std::string& out, std::string_view name) {
  out += '`';
  out += escape_control_characters(name);
  out += '`';
}

// Double quotes, backslashes and control characters escaped, everything
// else (valid UTF-8, as TOML strings always are) kept.
std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    // Stays 0 unless the character needs a numeric escape; the named escapes above have already
    // moved on to the next byte.
    unsigned code = 0;
    if (byte < 0x20 || byte == 0x7F) {
      code = byte;
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      code = static_cast<unsigned char>(text[++i]);  // U+0080 to U+009F
    } else {
      // Longer characters pass through here byte by byte and so stay intact.
      out += static_cast<char>(byte);
      continue;
    }
    out += "\\u{";
    if (code >= 0x10) out += kHex[code >> 4];
    out += kHex[code & 0xF];
    out += '}';
  }
  out += '"';
  return out;
}

}  // namespace

// NaN is tested first, so its sign is never shown. Negative zero keeps its sign and gives "-0.0".
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // Shortest round-trip digits in exponent form, then written out plainly.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) internal_error("A float could not be formatted");
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  // The exponent is copied to a string because atoi needs a terminating null, which a view into
  // the buffer lacks. It accepts the sign and leading zeros, as in "-07".
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

  std::string out;
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // digits d0 d1 d2 ... stand for d0.d1d2... x 10^exponent.
  const int point = exponent + 1;  // digits before the decimal point
  // The number is below 1: 1e-07 has the digit "1" and point -6, so six zeros go in between,
  // giving "0.0000001".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // No digits are left for the fraction: 1.5e+03 has digits "15" and point 4, so two zeros are
    // added, giving "1500.0".
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    // The point falls among the digits: 1.234e+01 has point 2 and gives "12.34".
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string describe_integer(std::int64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

// Each case asks for exactly the type just switched on, so the optionals dereferenced here hold a
// value.
std::string describe_value(const toml::node& value) {
  switch (value.type()) {
    case toml::node_type::boolean:
      return std::string("boolean `") + (*value.value<bool>() ? "true" : "false") + "`";
    case toml::node_type::integer:
      return describe_integer(*value.value<std::int64_t>());
    case toml::node_type::floating_point:
      return "floating point `" + float_text(*value.value<double>()) + "`";
    case toml::node_type::string:
      return "string " + quoted(*value.value<std::string_view>());
    case toml::node_type::array:
      return "sequence";
    case toml::node_type::table:
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
      return "map";
    case toml::node_type::none:
      break;
  }
  // No return follows, so this relies on internal_error not coming back.
  internal_error("A TOML value of no type");
}

// An empty list takes the last branch and gives "one of " with nothing after it.
std::string name_list(std::span<const std::string_view> names) {
  std::string out;
  if (names.size() == 1) {
    append_backticked(out, names[0]);
  } else if (names.size() == 2) {
    append_backticked(out, names[0]);
    out += " or ";
    append_backticked(out, names[1]);
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out += ", ";
      append_backticked(out, names[i]);
    }
  }
  return out;
}

// `expected` is inserted as it stands, without backticks or escaping, so callers pass a finished
// phrase such as "a list of MinecraftQuirk".
std::string invalid_type(const toml::node& found, std::string_view expected) {
  std::string out = "invalid type: " + describe_value(found) + ", expected ";
  out += expected;
  return out;
}

// Takes the description ready-made, unlike invalid_type, so a caller can pass the result of
// describe_integer without having a TOML node.
std::string invalid_value(std::string_view found_description, std::string_view expected) {
  std::string out = "invalid value: ";
  out += found_description;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_length(std::size_t found, std::string_view expected) {
  std::string out = "invalid length " + std::to_string(found) + ", expected ";
  out += expected;
  return out;
}

std::string missing_field(std::string_view key) {
  std::string out = "missing field ";
  append_backticked(out, key);
  return out;
}

std::string duplicate_field(std::string_view key) {
  std::string out = "duplicate field ";
  append_backticked(out, key);
  return out;
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string out = "unknown variant ";
  append_backticked(out, name);
  out += ", expected ";
  out += name_list(names);
  return out;
}

std::string unknown_field(std::string_view key, std::span<const std::string_view> keys) {
  std::string out = "unknown field ";
  append_backticked(out, key);
  out += ", expected ";
  out += name_list(keys);
  return out;
}

std::string untagged_mismatch_heading(std::string_view type_name) {
  std::string out = "data did not match any variant of untagged enum ";
  append_backticked(out, type_name);
  return out;
}

// Adds to `message` in place, so successive calls list the attempts in call order. The attempt's
// message goes in unescaped and unindented: one that is itself an aggregate keeps its line feeds.
void append_failed_attempt(std::string& message, std::string_view alternative, std::string_view attempt_message) {
  message += "\n\t- attempted to deserialize ";
  append_backticked(message, alternative);
  message += " but failed with: ";
  message += attempt_message;
  message += "\n\n";
}

}  // namespace marrowkit

/*
 * Turns the argument list into flag bits and free arguments, or into one error text for the user.
 * parse_command_line first checks that every argument is valid UTF-8, and the later steps lean on
 * that: sequence_length and decode read lead bytes without checking them. It then walks the
 * arguments, counting flags by their index in kFlagTable, and judges the counts only after the
 * walk, so an unknown option is reported before a repeated one. quoted_escaped shows the argument
 * that failed the check and finds the valid stretches itself.
 */
#include "cli/command_line.h"

#include <cstdio>
#include <optional>

#include "src/util/utf8.h"

namespace marrowkit::cli {
namespace {

std::optional<FlagId> find_short(char letter) {
  for (std::size_t id = 0; id < kFlagCount; ++id) {
    // A flag without a short form stores '\0', so the first test keeps a NUL letter from matching
    // it.
    if (kFlagTable[id].short_name != '\0' && kFlagTable[id].short_name == letter) {
      return static_cast<FlagId>(id);
    }
  }
  return std::nullopt;
}

std::optional<FlagId> find_long(std::string_view name) {
  for (std::size_t id = 0; id < kFlagCount; ++id) {
    if (kFlagTable[id].long_name == name) return static_cast<FlagId>(id);
  }
  return std::nullopt;
}

CommandLineError unrecognized(std::string_view name) {
  return {"Unrecognized option: '" + std::string(name) + "'"};
}

// Length of the UTF-8 sequence that starts with `lead` (the text is valid).
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

char32_t decode(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  switch (sequence.size()) {
    case 1:
      return byte(0);
    case 2:
      // The lead byte gives the high bits and each continuation byte six more: C3 A9 becomes 0x03
      // << 6 | 0x29 = 0xE9.
      return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (char32_t{byte(0)} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (char32_t{byte(0)} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 | (char32_t{byte(2)} & 0x3F) << 6 |
             (byte(3) & 0x3F);
  }
}

void append_escaped_char(std::string& out, std::string_view sequence) {
  const char32_t c = decode(sequence);
  switch (c) {
    case U'\0':
      out += "\\0";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\\':
      out += "\\\\";
      return;
    case U'"':
      out += "\\\"";
      return;
    default:
      break;
  }
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
    out += buffer;
    return;
  }
  out += sequence;
}

}  // namespace

std::string quoted_escaped(std::string_view bytes) {
  std::string out = "\"";
  while (!bytes.empty()) {
    // Each round copies the valid prefix, then writes one offending byte and resumes right after
    // it, so the loop advances even when the prefix is empty. The bytes 'a', FF, 'b' give
    // "a\xFFb".
    const std::size_t valid = valid_utf8_prefix(bytes);
    std::size_t i = 0;
    while (i < valid) {
      const std::size_t length = sequence_length(static_cast<unsigned char>(bytes[i]));
      append_escaped_char(out, bytes.substr(i, length));
      i += length;
    }
    if (valid < bytes.size()) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(bytes[valid]));
      out += buffer;
      bytes.remove_prefix(valid + 1);
    } else {
      bytes = {};
    }
  }
  out += '"';
  return out;
}

std::expected<CommandLine, CommandLineError> parse_command_line(std::span<const std::string> args) {
  // Every argument must be text, also those that end up free.
  for (const std::string& arg : args) {
    if (!is_valid_utf8(arg)) return std::unexpected(unrecognized(quoted_escaped(arg)));
  }

  CommandLine result;
  // Counts, not bools, so that a repeat can be told from a single use, also across forms as in "-h
  // --help".
  std::array<unsigned, kFlagCount> given{};
  std::size_t next = 0;
  for (; next < args.size(); ++next) {
    const std::string_view arg = args[next];
    // A lone "-" and an empty argument are too short to be flags and count as free.
    if (arg.size() < 2 || arg[0] != '-') break;  // the first free argument
    if (arg == "--") {
      ++next;
      break;
    }
    if (arg[1] == '-') {
      const std::string_view body = arg.substr(2);
      const std::size_t equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      const std::optional<FlagId> id = find_long(name);
      if (!id) return std::unexpected(unrecognized(name));
      // The name is looked up first: "--help=1" gets this message, while an unknown name with a
      // value is reported as unrecognized.
      if (equals != std::string_view::npos) {
        return std::unexpected(CommandLineError{"Option '" + std::string(name) + "' does not take an argument"});
      }
      ++given[*id];
    } else {
      // A cluster of short flags; each character (not byte) is one flag.
      std::string_view letters = arg.substr(1);
      while (!letters.empty()) {
        const std::size_t length = sequence_length(static_cast<unsigned char>(letters[0]));
        const std::string_view letter = letters.substr(0, length);
        // Short names are single bytes, so a longer sequence cannot match. It is still taken
        // whole, so that the error shows the complete character.
        const std::optional<FlagId> id = length == 1 ? find_short(letter[0]) : std::nullopt;
        if (!id) return std::unexpected(unrecognized(letter));
        ++given[*id];
        letters.remove_prefix(length);
      }
    }
  }
  result.free.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());

  for (std::size_t id = 0; id < kFlagCount; ++id) {
    // The first repeated flag in table order is reported, not the first on the command line: "-v
    // -v -h -h" names help.
    if (given[id] > 1) {
      return std::unexpected(
          CommandLineError{"Option '" + std::string(kFlagTable[id].long_name) + "' given more than once"});
    }
    result.present[id] = given[id] == 1;
  }
  return result;
}

}  // namespace marrowkit::cli

#include "src/pack_file/properties_file/java_properties_writer.h"

#include "src/pack_file/properties_file/windows_1252.h"

namespace marrowkit {
namespace {

// Writes only the low 16 bits, so larger characters must be split first.
void append_code_unit_escape(char32_t unit, std::vector<std::uint8_t>& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.insert(out.end(),
             {'\\', 'u', static_cast<std::uint8_t>(kHex[(unit >> 12) & 0xF]),
              static_cast<std::uint8_t>(kHex[(unit >> 8) & 0xF]), static_cast<std::uint8_t>(kHex[(unit >> 4) & 0xF]),
              static_cast<std::uint8_t>(kHex[unit & 0xF])});
}

void append_escaped(std::u32string_view text, std::vector<std::uint8_t>& out) {
  for (const char32_t c : text) {
    switch (c) {
      case U'\t':
        out.insert(out.end(), {'\\', 't'});
        continue;
      case U'\n':
        out.insert(out.end(), {'\\', 'n'});
        continue;
      case U'\f':
        out.insert(out.end(), {'\\', 'f'});
        continue;
      case U'\r':
        out.insert(out.end(), {'\\', 'r'});
        continue;
      // Unescaped, a "=" or space would end a key early, and a value's leading spaces would be
      // skipped on reading.
      case U' ':
      case U'!':
      case U'#':
      case U':':
      case U'=':
      case U'\\':
        out.insert(out.end(), {'\\', static_cast<std::uint8_t>(c)});
        continue;
      default:
        break;
    }
    // Tested before the encoder, which has bytes for these controls too and would let them through
    // raw.
    if (c < 0x20) {
      append_code_unit_escape(c, out);
    } else if (const auto byte = encode_windows_1252(c)) {
      out.push_back(*byte);
    } else if (c <= 0xFFFF) {
      append_code_unit_escape(c, out);
    } else {
      append_code_unit_escape(0xD800 + ((c - 0x10000) >> 10), out);
      append_code_unit_escape(0xDC00 + ((c - 0x10000) & 0x3FF), out);
    }
  }
}

}  // namespace

void append_properties_pair(std::u32string_view key, std::u32string_view value, std::vector<std::uint8_t>& out) {
  append_escaped(key, out);
  out.push_back('=');
  append_escaped(value, out);
  out.push_back('\n');
}

}  // namespace marrowkit

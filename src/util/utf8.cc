/*
 * Checks, repairs and escapes byte strings as UTF-8. One decoding step, sequence_at, judges what
 * stands at a given index; checking, error reporting and replacement all move by the lengths it
 * returns, so they agree on where an ill-formed run begins and ends. Escaping works on the raw
 * bytes by itself and accepts ill-formed input.
 */
#include "src/util/utf8.h"

#include <cstdint>

namespace marrowkit {
namespace {

// The sequence at `bytes[i]`: its length when well-formed, else 0 with the
// length of the maximal ill-formed subsequence there (at least 1), and
// whether that subsequence runs into the end of `bytes` (more bytes could
// still complete it).
struct Sequence {
  std::size_t length = 0;
  std::size_t bad = 0;
  bool cut = false;
};

// `i` must be below bytes.size(), since the lead byte is read unchecked. Exactly one of `length`
// and `bad` comes back nonzero, so a caller that adds it moves forward.
Sequence sequence_at(std::string_view bytes, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) return {.length = 1};
  std::size_t need;
  std::uint8_t low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    // Only the second byte can reveal an overlong form or a surrogate: E0 9F BF would be U+07FF,
    // which fits in two bytes, and ED A0 80 would be U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    // Likewise F0 8F BF BF would be U+FFFF, which fits in three bytes, and F4 90 80 80 would be
    // U+110000, past the last code point.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {.bad = 1};
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= bytes.size()) return {.bad = k, .cut = true};
    const std::uint8_t lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
    // The offending byte is not counted, as it may start a sequence of its own: E2 82 41 gives bad
    // = 2, and 41 is then read as "A".
    if (byte(i + k) < lo || byte(i + k) > hi) return {.bad = k};
  }
  return {.length = need};
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t n = sequence_at(bytes, i).length;
    if (n == 0) break;
    i += n;
  }
  return i;
}

std::optional<Utf8Error> first_utf8_error(std::string_view bytes) {
  const std::size_t valid = valid_utf8_prefix(bytes);
  if (valid == bytes.size()) return std::nullopt;
  // `valid` is below the size here and no well-formed sequence starts there, so `bad` is set.
  const Sequence sequence = sequence_at(bytes, valid);
  return Utf8Error{valid, sequence.cut ? std::nullopt : std::optional<std::size_t>(sequence.bad)};
}

std::string Utf8Error::text() const {
  if (!error_length) return "incomplete utf-8 byte sequence from index " + std::to_string(valid_up_to);
  return "invalid utf-8 sequence of " + std::to_string(*error_length) + " bytes from index " +
         std::to_string(valid_up_to);
}

bool is_valid_utf8(std::string_view bytes) {
  return valid_utf8_prefix(bytes) == bytes.size();
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Sequence sequence = sequence_at(bytes, i);
    if (sequence.length > 0) {
      out.append(bytes.substr(i, sequence.length));
      i += sequence.length;
    } else {
      // One mark stands for the whole run, so E2 82 41 becomes U+FFFD and "A".
      out.append("\xEF\xBF\xBD");
      i += sequence.bad;
    }
  }
  return out;
}

std::string escape_control_characters(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    // The 0 used after the last byte lies outside 80 to 9F, so a final C2 is copied as it is.
    const auto next = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += "\\u{";
      out += kHex[next >> 4];
      out += kHex[next & 0xF];
      out += '}';
      ++i;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace marrowkit

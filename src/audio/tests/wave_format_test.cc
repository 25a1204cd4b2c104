// The format chunk read from WAVE files built here: the containers, the
// walk over the chunks before it, and the files that give no result.
#include "src/audio/wave_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrowkit::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low `size` bytes of the value, at most 4. In 2 bytes, 44100 (0xAC44) becomes 44 AC,
// or AC 44 in big-endian order.
void put(Bytes& out, std::uint32_t value, int size, bool big_endian) {
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (big_endian ? size - 1 - i : i);
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}
// Writes the characters alone, without a length or a terminator, as chunk tags need.
void put(Bytes& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
}
void append(Bytes& out, const Bytes& bytes) {
  for (const std::uint8_t b : bytes) out.push_back(b);
}

// A chunk: its tag, its size field and its body (padded to an even size).
Bytes chunk(std::string_view tag, const Bytes& body, bool big_endian = false) {
  Bytes out;
  put(out, tag);
  // The size field leaves out the padding byte: a body of 5 bytes says 5 but makes a chunk of 8 +
  // 5 + 1 = 14 bytes, and a reader has to skip all 14.
  put(out, static_cast<std::uint32_t>(body.size()), 4, big_endian);
  append(out, body);
  if (body.size() % 2 != 0) out.push_back(0);
  return out;
}
Bytes format_body(std::uint16_t channels, std::uint32_t rate, bool big_endian = false, std::size_t size = 16) {
  Bytes out;
  put(out, 1, 2, big_endian);  // PCM
  put(out, channels, 2, big_endian);
  put(out, rate, 4, big_endian);
  put(out, rate * 2u * channels, 4, big_endian);
  put(out, 2u * channels, 2, big_endian);
  put(out, 16, 2, big_endian);
  // A size below 16 cuts fields off the end: 14 drops the bits per sample, 12 the block size as
  // well.
  out.resize(size);
  return out;
}
Bytes container(std::string_view tag, const std::vector<Bytes>& chunks, bool big_endian = false,
                std::string_view form = "WAVE") {
  Bytes body;
  put(body, form);
  for (const Bytes& c : chunks) append(body, c);
  Bytes out;
  put(out, tag);
  // The size counts the form tag and the chunks but not the first 8 bytes of the file.
  put(out, static_cast<std::uint32_t>(body.size()), 4, big_endian);
  append(out, body);
  return out;
}

TEST(WaveFormat, ReadsTheFirstFormatChunk) {
  const Bytes fmt = chunk("fmt ", format_body(2, 44100));
  const Bytes data = chunk("data", Bytes(8, 0));
  const Bytes odd_list = chunk("LIST", Bytes(5, 'x'));
  Bytes cut = container("RIFF", {fmt, data});
  // Keeps the 12-byte container header, the chunk's 8-byte header and 10 of its 16 body bytes,
  // while the size fields still claim the whole.
  cut.resize(12 + 8 + 10);
  const Bytes huge_chunk = container("RIFF", {chunk("junk", {}), fmt});
  Bytes oversized = huge_chunk;
  // Byte 16 is the low byte of the size, after the 12-byte header and the 4-byte tag. The chunk
  // now claims 255 bytes where only 24 follow.
  oversized[16] = 0xFF;  // the junk chunk's size runs past the end
  struct Case {
    std::string name;
    Bytes file;
    std::optional<WaveFormat> format;
  };
  // Zero channels or 0 Hz still give a result, since the reader passes on the fields without
  // judging them. In "data first" a format chunk does follow, but the search must end at the data.
  // The RIFX case needs both its container and its chunk in big-endian order.
  const std::vector<Case> cases = {
      {"RIFF", container("RIFF", {fmt, data}), WaveFormat{2, 44100}},
      {"RIFX", container("RIFX", {chunk("fmt ", format_body(1, 8000, true), true)}, true), WaveFormat{1, 8000}},
      {"RF64", container("RF64", {chunk("ds64", Bytes(28, 0)), fmt}), WaveFormat{2, 44100}},
      {"0 Hz, no channels", container("RIFF", {chunk("fmt ", format_body(0, 0))}), WaveFormat{0, 0}},
      {"after a chunk of odd size", container("RIFF", {odd_list, fmt, data}), WaveFormat{2, 44100}},
      {"basic format only", container("RIFF", {chunk("fmt ", format_body(1, 0, false, 14))}), WaveFormat{1, 0}},
      {"format too short", container("RIFF", {chunk("fmt ", format_body(1, 0, false, 12))}), std::nullopt},
      {"format cut short", cut, std::nullopt},
      {"data first", container("RIFF", {data, fmt}), std::nullopt},
      {"no format", container("RIFF", {odd_list}), std::nullopt},
      {"chunk past the end", oversized, std::nullopt},
      {"not WAVE", container("RIFF", {fmt}, false, "AVI "), std::nullopt},
      {"not RIFF", container("FORM", {fmt}), std::nullopt},
      {"header cut short", Bytes{'R', 'I', 'F', 'F', 0}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_wave_format(c.file), c.format) << c.name;
  }
}

}  // namespace
}  // namespace marrowkit::audio

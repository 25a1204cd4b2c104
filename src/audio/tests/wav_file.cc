/*
 * Builds a complete WAVE file in memory by appending to one byte vector: a 44-byte header, then
 * the samples interleaved frame by frame. The sizes are computed first because the header states
 * them ahead of the data.
 */
#include "src/audio/tests/wav_file.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace marrowkit::audio::testing {
namespace {

// Least significant byte first: 0x1234 in 2 bytes gives 34 12. Higher bits are dropped, so a
// negative sample cast to 64 bits keeps its two's complement form.
void put_le(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_text(Bytes& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace

Bytes wav_file(const Planar& channels, std::uint32_t rate, int bits, std::uint32_t header_rate) {
  // The first channel sets the length; a shorter one would be read past its end.
  const std::size_t frames = channels.empty() ? 0 : channels[0].size();
  const int bytes_per_sample = bits / 8;
  const std::size_t block_align = channels.size() * static_cast<std::size_t>(bytes_per_sample);
  const std::size_t data_size = frames * block_align;
  const std::uint32_t written_rate = header_rate != 0 ? header_rate : rate;
  Bytes out;
  out.reserve(44 + data_size);
  put_text(out, "RIFF");
  // Bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data chunk's header.
  put_le(out, 36 + data_size, 4);
  put_text(out, "WAVEfmt ");
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, channels.size(), 2);
  put_le(out, written_rate, 4);
  put_le(out, written_rate * block_align, 4);
  put_le(out, block_align, 2);
  put_le(out, static_cast<std::uint64_t>(bits), 2);
  put_text(out, "data");
  put_le(out, data_size, 4);
  for (std::size_t i = 0; i < frames; ++i) {
    for (const auto& channel : channels) {
      const double sample = std::clamp(static_cast<double>(channel[i]), -1.0, 1.0);
      if (bits == 8) {
        // -1 gives 1, 0 gives 128 and 1 gives 255.
        out.push_back(static_cast<std::uint8_t>(std::lround(sample * 127.0) + 128));
      } else {
        const double scale = bits == 16 ? 32767.0 : 8388607.0;
        put_le(out, static_cast<std::uint64_t>(std::llround(sample * scale)), bytes_per_sample);
      }
    }
  }
  return out;
}

}  // namespace marrowkit::audio::testing

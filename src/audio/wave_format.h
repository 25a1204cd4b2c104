// read_wave_format: the channel count and sampling frequency that a WAVE
// file's format chunk declares, read without FFmpeg. FFmpeg's WAVE reader
// refuses a file whose sampling frequency it cannot hold (0 Hz, or 2^31 Hz
// and above) before the format checks of transcoding could name the
// problem; this reader lets them name it.
//
// The file is a RIFF ("RIFF", little-endian), RIFX (big-endian), RF64 or
// BW64 container of form type "WAVE". Chunks are walked from the start,
// each padded to an even size, up to the first "fmt " chunk, which must
// hold at least the 14 bytes of the basic wave format (format tag,
// channels, sampling frequency, byte rate, block alignment). A "data"
// chunk before it, a chunk that runs past the end of the bytes, or any
// other container gives no result.
#ifndef MARROWKIT_SRC_AUDIO_WAVE_FORMAT_H_
#define MARROWKIT_SRC_AUDIO_WAVE_FORMAT_H_

#include <cstdint>
#include <optional>
#include <span>

namespace marrowkit::audio {

struct WaveFormat {
  std::uint16_t channels = 0;
  std::uint32_t sampling_frequency = 0;

  friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

std::optional<WaveFormat> read_wave_format(std::span<const std::uint8_t> file);

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_WAVE_FORMAT_H_

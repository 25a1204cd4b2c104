// Plain sample arrays and the PCM WAVE files made of them, for the audio
// tests and benchmarks.
#ifndef MARROWKIT_SRC_AUDIO_TESTS_WAV_FILE_H_
#define MARROWKIT_SRC_AUDIO_TESTS_WAV_FILE_H_

#include <cstdint>
#include <vector>

namespace marrowkit::audio::testing {

using Bytes = std::vector<std::uint8_t>;
// One vector of samples per channel, all of the same length.
using Planar = std::vector<std::vector<float>>;

// A PCM WAVE file: 8 (unsigned), 16 or 24 bits per sample, samples clamped
// to -1 .. 1. `header_rate` replaces the sampling frequency written in the
// header when given.
Bytes wav_file(const Planar& channels, std::uint32_t rate, int bits = 16, std::uint32_t header_rate = 0);

}  // namespace marrowkit::audio::testing

#endif  // MARROWKIT_SRC_AUDIO_TESTS_WAV_FILE_H_

// Sounds for the tests and benchmarks, made anew on every run (nothing is
// committed): PCM WAVE files of plain sample arrays, a generated test
// signal (tones, a sweep and noise, the same every run), files converted by
// Debian's command-line encoders (oggenc, lame, flac, ffmpeg: test
// dependencies), and Ogg Vorbis decoded back with vorbisfile.
//
// A converter that cannot run, or exits with a status other than 0, throws
// std::runtime_error with its command line and what it printed; GoogleTest
// reports that as the test's failure.
#ifndef MARROWKIT_TESTING_SOUNDS_H_
#define MARROWKIT_TESTING_SOUNDS_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testing/files.h"

namespace marrowkit::testing {

// One vector of samples per channel, all of the same length.
using Planar = std::vector<std::vector<float>>;

// A PCM WAVE file: 8 (unsigned), 16 or 24 bits per sample, samples clamped
// to -1 .. 1. `header_rate` replaces the sampling frequency written in the
// header when given.
Bytes wav_file(const Planar& channels, std::uint32_t rate, int bits = 16, std::uint32_t header_rate = 0);

struct TestSignal {
  int channels = 2;
  int sampling_frequency = 44100;
  double seconds = 1.0;
  // 0 for the tone mix alone; up to 1 for more noise.
  double noise = 0.1;
  std::uint32_t seed = 1;
};

// The signal's samples: a sweep and two tones under a slow envelope, mixed
// with noise from `seed`, peaking a little below full scale.
Planar test_signal(const TestSignal& signal);

// Runs `command` (a shell command line) with {in} and {out} replaced by
// temporary files, {in} holding `input`; returns {out}'s bytes.
Bytes convert(std::string_view command, std::span<const std::uint8_t> input, std::string_view in_extension = "wav",
              std::string_view out_extension = "out");

// The Ogg Vorbis file oggenc makes of `signal` with `options` (for
// instance "-q 3" or "--managed -b 24 -M 24").
Bytes encode_with_oggenc(const TestSignal& signal, const std::string& options);

struct DecodedOgg {
  int channels = 0;
  long rate = 0;
  Planar samples;
  std::size_t frames() const {
    return samples.empty() ? 0 : samples[0].size();
  }
};
// Decodes a whole Ogg Vorbis stream with vorbisfile, or gives its error
// code.
std::expected<DecodedOgg, int> decode_ogg(std::span<const std::uint8_t> ogg);

}  // namespace marrowkit::testing

#endif  // MARROWKIT_TESTING_SOUNDS_H_

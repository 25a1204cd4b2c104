// Sounds made for the tests: a generated signal (tones, a sweep and noise,
// the same every run) written as WAV and encoded by oggenc with the
// options a test asks for. Nothing is committed; every file is made anew.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_TESTS_TEST_SOUNDS_H_
#define MARROWKIT_VORBIS_OPTIMIZER_TESTS_TEST_SOUNDS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace sablewren::testing {

struct TestSignal {
  int channels = 2;
  int sampling_frequency = 44100;
  double seconds = 1.0;
  // 0 for the tone mix alone; up to 1 for more noise.
  double noise = 0.1;
  std::uint32_t seed = 1;
};

// The Ogg Vorbis file oggenc makes of `signal` with `options` (for
// instance "-q 3" or "--managed -b 24 -M 24"). Fails the calling test
// when oggenc does not run.
std::vector<std::uint8_t> encode_with_oggenc(const TestSignal& signal, const std::string& options);

}  // namespace sablewren::testing

#endif  // MARROWKIT_VORBIS_OPTIMIZER_TESTS_TEST_SOUNDS_H_

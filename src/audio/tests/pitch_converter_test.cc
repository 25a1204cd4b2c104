// The pitch converter on known signals: a tone stretched by the pitch
// factor, the frame count scaled by it, and its start from silence.
#include "src/audio/pitch_converter.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/audio/tests/test_signals.h"

namespace marrowkit::audio {
namespace {

// Runs the converter over `signal` until the source is used up and the
// converter wants another frame, as the pipeline does.
std::vector<float> convert(const std::vector<float>& signal, float pitch) {
  PitchConverter converter(pitch, 1);
  std::size_t taken = 0;
  bool exhausted = false;
  std::vector<float> out;
  while (!(exhausted && converter.needs_source_frame())) {
    out.push_back(converter.next([&] {
      if (taken == signal.size()) {
        exhausted = true;
        return Frame{0.0f, 0.0f};
      }
      return Frame{signal[taken++], 0.0f};
    })[0]);
  }
  return out;
}

TEST(PitchConverter, DividesFrequenciesAndMultipliesLength) {
  const std::vector<float> tone = testing::sine(8000, 1000.0, 16000);
  for (const float pitch : {2.0f, 0.5f, 1.5f}) {
    const std::vector<float> out = convert(tone, pitch);
    EXPECT_NEAR(static_cast<double>(out.size()), 8000.0 * pitch, 3.0 * pitch + 1.0) << pitch;
    EXPECT_NEAR(testing::tone_frequency(out, 16000), 1000.0 / pitch, 1.0) << pitch;
    EXPECT_NEAR(testing::rms(std::span(out).subspan(out.size() / 4, out.size() / 2)), testing::rms(tone), 0.01)
        << pitch;
  }
}

TEST(PitchConverter, StartsFromTheRingsSilenceAndLagsByHalfTheRing) {
  // Once the ring has filled, an impulse reaches the interpolation point
  // about 16 source frames after it entered.
  std::vector<float> impulse(100, 0.0f);
  impulse[0] = 0.5f;
  impulse[50] = 1.0f;
  const std::vector<float> out = convert(impulse, 1.0000001f);
  EXPECT_EQ(out[0], 0.0f);
  std::size_t peak = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] > out[peak]) peak = i;
  }
  EXPECT_NEAR(static_cast<double>(peak), 50.0 + 16.0, 1.5);
  EXPECT_NEAR(out[peak], 1.0f, 1e-3f);
}

TEST(PitchConverter, StereoChannelsAreConvertedApart) {
  PitchConverter converter(0.5f, 2);
  Frame last{};
  for (int i = 0; i < 100; ++i) {
    last = converter.next([] { return Frame{0.25f, -0.75f}; });
  }
  EXPECT_NEAR(last[0], 0.25f, 1e-3f);
  EXPECT_NEAR(last[1], -0.75f, 1e-3f);
}

}  // namespace
}  // namespace marrowkit::audio

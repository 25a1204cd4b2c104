// The FFT resampler on known signals: its transform sizes, the frame
// counts of each chunk, a tone's frequency and level kept, a tone above the
// output's Nyquist frequency removed.
#include "src/audio/fft_resampler.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "src/audio/tests/test_signals.h"

namespace marrowkit::audio {
namespace {

constexpr std::size_t kChunk = 512;

// Resamples `signal` chunk by chunk (the last one padded with zeros).
std::vector<float> resample(FftResampler& resampler, const std::vector<float>& signal,
                            std::vector<std::size_t>* counts = nullptr) {
  std::vector<float> out;
  for (std::size_t at = 0; at < signal.size(); at += kChunk) {
    std::vector<float> chunk(kChunk, 0.0f);
    std::copy(signal.begin() + static_cast<std::ptrdiff_t>(at),
              signal.begin() + static_cast<std::ptrdiff_t>(std::min(at + kChunk, signal.size())), chunk.begin());
    const std::array<std::span<const float>, 1> channels = {chunk};
    const std::size_t frames = resampler.process(channels);
    if (counts != nullptr) counts->push_back(frames);
    const auto output = resampler.output(0);
    EXPECT_EQ(output.size(), frames);
    out.insert(out.end(), output.begin(), output.end());
  }
  return out;
}

TEST(FftResampler, TransformSizesFollowTheReducedRatio) {
  struct Case {
    std::uint32_t from;
    std::uint32_t to;
    std::size_t n_in;
    std::size_t n_out;
  };
  const std::vector<Case> cases = {
      {44100, 40050, 294, 267},  // g = 450: 98 and 89, three of them
      {48000, 40050, 320, 267},  // g = 150
      {96000, 40050, 640, 267}, {44100, 32000, 441, 320}, {44100, 22050, 256, 128},
  };
  for (const auto& c : cases) {
    auto resampler = FftResampler::create(c.from, c.to, kChunk, 2, 1);
    ASSERT_TRUE(resampler.has_value()) << resampler.error().text();
    EXPECT_EQ(resampler->transform_input_frames(), c.n_in) << c.from << " -> " << c.to;
    EXPECT_EQ(resampler->transform_output_frames(), c.n_out) << c.from << " -> " << c.to;
  }
}

TEST(FftResampler, ChunksGiveWholeTransformsAndSometimesNothing) {
  auto resampler = FftResampler::create(96000, 40050, kChunk, 2, 2);
  ASSERT_TRUE(resampler.has_value());
  EXPECT_EQ(resampler->maximum_output_frames(), 267u);
  const std::vector<float> silence(kChunk, 0.0f);
  const std::array<std::span<const float>, 2> chunk = {silence, silence};
  // 512 frames wait for a 640-frame transform; the next chunk completes it.
  EXPECT_EQ(resampler->process(chunk), 0u);
  EXPECT_EQ(resampler->process(chunk), 267u);
  EXPECT_EQ(resampler->output(1).size(), 267u);
}

TEST(FftResampler, KeepsAToneAndItsLevel) {
  const std::vector<float> tone = testing::sine(44100, 1000.0, 44100);
  auto resampler = FftResampler::create(44100, 40050, kChunk, 2, 1);
  ASSERT_TRUE(resampler.has_value());
  std::vector<std::size_t> counts;
  const std::vector<float> out = resample(*resampler, tone, &counts);
  // 87 chunks of 512 frames: 150 transforms of 294 frames, 267 frames each.
  EXPECT_EQ(out.size(), 87u * 512u / 294u * 267u);
  EXPECT_EQ(counts[0], 267u);
  EXPECT_EQ(counts[1], 534u);
  EXPECT_NEAR(testing::tone_frequency(out, 40050), 1000.0, 0.5);
  EXPECT_NEAR(testing::rms(std::span(out).subspan(1000, 30000)), testing::rms(tone), 0.01);
}

TEST(FftResampler, RemovesWhatTheOutputCannotHold) {
  // 20 kHz is above 16 kHz, the Nyquist frequency of 32000 Hz.
  const std::vector<float> tone = testing::sine(44100, 20000.0, 44100);
  auto resampler = FftResampler::create(44100, 32000, kChunk, 2, 1);
  ASSERT_TRUE(resampler.has_value());
  const std::vector<float> out = resample(*resampler, tone);
  EXPECT_LT(testing::rms(std::span(out).subspan(1000, 20000)), 0.005);
}

TEST(FftResampler, RefusesWhatItCannotDo) {
  EXPECT_FALSE(FftResampler::create(0, 40050, kChunk, 2, 1).has_value());
  EXPECT_FALSE(FftResampler::create(44100, 40050, 0, 2, 1).has_value());
  EXPECT_FALSE(FftResampler::create(44100, 40050, kChunk, 2, 0).has_value());
  // Coprime frequencies need transforms of billions of frames.
  auto huge = FftResampler::create(4294967295u, 40050, kChunk, 2, 1);
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().text(), "Resampling from 4294967295 Hz to 40050 Hz needs transforms too large to make");
}

}  // namespace
}  // namespace marrowkit::audio

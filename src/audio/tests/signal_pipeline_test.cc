// The signal conditioning pipeline over plain sample arrays: chunking, the
// end-of-signal rules, mixing, duplication, the zero test, pitch and
// resampling, with the blocks the encoder would get recorded.
#include "src/audio/signal_pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "src/audio/fft_resampler.h"
#include "src/audio/tests/test_signals.h"

namespace marrowkit::audio {
namespace {

using testing::ArraySource;
using testing::Planar;
using testing::RecordingSink;

// What one run of the pipeline left behind: the blocks it handed to the sink and the zero flag it
// returned.
struct Conditioned {
  RecordingSink sink;
  bool all_zero = false;
};

// Runs the whole pipeline once over `input`, one vector per channel. The input format is built
// first because the source then takes `input` by move, after which its size can't be relied on. A
// failed run is reported with EXPECT, as ASSERT can't be used in a function that returns a value.
Conditioned condition(Planar input, std::uint32_t input_rate, SignalFormat output, float pitch = 1.0f) {
  const SignalFormat input_format{static_cast<std::uint8_t>(input.size()), input_rate};
  ArraySource source(std::move(input), input_rate);
  Conditioned result;
  auto all_zero = condition_signal(source, input_format, output, pitch, result.sink);
  EXPECT_TRUE(all_zero.has_value());
  result.all_zero = all_zero.value_or(false);
  // Every test that goes through this helper also checks here that no block without frames reached
  // the encoder's side.
  for (const auto& block : result.sink.blocks) EXPECT_FALSE(block[0].empty()) << "an empty block was encoded";
  return result;
}

std::vector<std::size_t> block_sizes(const RecordingSink& sink) {
  std::vector<std::size_t> sizes;
  for (const auto& block : sink.blocks) sizes.push_back(block[0].size());
  return sizes;
}

// Without resampling the last chunk keeps its true length: 1000 frames are 512 and 488, with no
// zeros added.
TEST(SignalPipeline, ChunksOf512AndAShorterLastBlock) {
  const std::vector<float> tone = testing::sine(1000, 440.0, 44100);
  const Conditioned result = condition({tone}, 44100, {1, 44100});
  EXPECT_EQ(block_sizes(result.sink), (std::vector<std::size_t>{512, 488}));
  // Pitch 1.0: the decoded frames pass unchanged.
  EXPECT_EQ(result.sink.joined()[0], tone);
  EXPECT_FALSE(result.all_zero);
}

// Each transform turns 294 frames into 267. The first chunk of 512 fills one and leaves 218
// waiting; with the second chunk that makes 730, enough for two more, so the blocks are 267 and
// 534.
TEST(SignalPipeline, ResampledLastChunkIsPaddedWithZeros) {
  const std::vector<float> tone = testing::sine(1000, 440.0, 44100);
  const Conditioned result = condition({tone}, 44100, {1, 40050});

  // What the resampler gives for the chunks 512 decoded frames, then 488
  // decoded frames and 24 zeros.
  auto resampler = FftResampler::create(44100, 40050, kChunkFrames, kResamplerSubChunks, 1);
  ASSERT_TRUE(resampler.has_value());
  std::vector<float> expected;
  std::vector<float> second(tone.begin() + 512, tone.end());
  second.resize(512, 0.0f);
  // Both chunks must go through the same resampler in order, since the second one's output depends
  // on the frames left from the first.
  for (const std::vector<float>& chunk : {std::vector<float>(tone.begin(), tone.begin() + 512), second}) {
    const std::array<std::span<const float>, 1> channels = {chunk};
    resampler->process(channels);
    expected.insert(expected.end(), resampler->output(0).begin(), resampler->output(0).end());
  }
  EXPECT_EQ(block_sizes(result.sink), (std::vector<std::size_t>{267, 534}));
  EXPECT_EQ(result.sink.joined()[0], expected);
}

// The padding applies only to a chunk that has begun: an empty signal must not become 512 zeros,
// even with resampling asked for.
TEST(SignalPipeline, NoFramesNoBlockAndAllZero) {
  const Conditioned result = condition({{}}, 44100, {2, 40050});
  EXPECT_TRUE(result.sink.blocks.empty());
  EXPECT_TRUE(result.all_zero);
}

// Negative zero counts as zero, while a value as small as 1e-30 or a NaN doesn't. The odd sample
// sits in the middle of one channel, so testing just one channel or the ends would miss it.
TEST(SignalPipeline, ZeroTestLooksAtEverySampleBeforeMixing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> left;
    std::vector<float> right;
    bool all_zero;
  };
  const std::vector<Case> cases = {
      {{0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f}, true},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 1e-30f, 0.0f}, false},
      {{0.0f, nan, 0.0f}, {0.0f, 0.0f, 0.0f}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(condition({c.left, c.right}, 44100, {1, 44100}).all_zero, c.all_zero);
}

// The flag describes the input, not the output: here the mix is zero throughout, yet the flag must
// stay false.
TEST(SignalPipeline, OppositeChannelsMixToSilenceThatIsNotZero) {
  std::vector<float> left = testing::sine(2000, 440.0, 44100);
  std::vector<float> right(left.size());
  for (std::size_t i = 0; i < left.size(); ++i) right[i] = -left[i];
  const Conditioned result = condition({left, right}, 44100, {1, 44100});
  EXPECT_FALSE(result.all_zero);
  ASSERT_EQ(result.sink.frames(), 2000u);
  const Planar mixed = result.sink.joined();
  for (const float sample : mixed[0]) ASSERT_EQ(sample, 0.0f);
}

// The mean, not the sum: (0.5 + 0.25) / 2 = 0.375 and (1 - 1) / 2 = 0.
TEST(SignalPipeline, StereoMixesToTheMean) {
  const Conditioned result = condition({{0.5f, 1.0f, 0.0f}, {0.25f, -1.0f, 0.0f}}, 44100, {1, 44100});
  EXPECT_EQ(result.sink.joined()[0], (std::vector<float>{0.375f, 0.0f, 0.0f}));
}

// The two rates cover the path without resampling and the one with it.
TEST(SignalPipeline, MonoToStereoGivesIdenticalChannels) {
  const std::vector<float> tone = testing::sine(3000, 440.0, 44100);
  for (const std::uint32_t rate : {44100u, 40050u}) {
    const Conditioned result = condition({tone}, 44100, {2, rate});
    const Planar out = result.sink.joined();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FALSE(out[0].empty());
    EXPECT_EQ(out[0], out[1]) << rate;
  }
}

TEST(SignalPipeline, ChunksThatResampleToNothingAreSkipped) {
  // Stereo 96 kHz to 40050 Hz: every 640-frame transform needs more than
  // one chunk, so some chunks give no frames at all.
  const std::size_t frames = 96000;
  const Conditioned result =
      condition({testing::sine(frames, 440.0, 96000), testing::sine(frames, 660.0, 96000)}, 96000, {2, 40050});
  // Every chunk's frames, but for what waits in the last transform.
  const std::size_t chunks = (frames + 511) / 512;
  // The division must come before the last product, to drop the unfinished transform: 188 chunks
  // are 96256 frames, which fill 150 transforms and give 40050 frames.
  EXPECT_EQ(result.sink.frames(), chunks * 512 / 640 * 267);
  EXPECT_NEAR(testing::tone_frequency(result.sink.joined()[1], 40050), 660.0, 0.5);
}

// A pitch of 2 doubles the length to about 20000 frames and halves the tone to 220 Hz; 0.5 does
// the reverse. The tolerance of 40 frames leaves room for the converter's start and end.
TEST(SignalPipeline, PitchChangesLengthAtTheSameRate) {
  const std::vector<float> tone = testing::sine(10000, 440.0, 44100);
  for (const float pitch : {2.0f, 0.5f}) {
    const Conditioned result = condition({tone}, 44100, {1, 44100}, pitch);
    EXPECT_NEAR(static_cast<double>(result.sink.frames()), 10000.0 * pitch, 40.0) << pitch;
    EXPECT_NEAR(testing::tone_frequency(result.sink.joined()[0], 44100), 440.0 / pitch, 1.0) << pitch;
  }
}

// The nearest float above 1 shows that the bypass needs exactly 1.0, not a value close to it.
TEST(SignalPipeline, AnyPitchButOneGoesThroughTheConverter) {
  const std::vector<float> tone = testing::sine(1000, 440.0, 44100);
  const Conditioned result = condition({tone}, 44100, {1, 44100}, std::nextafter(1.0f, 2.0f));
  // The converter starts from its ring's silence.
  EXPECT_NE(result.sink.joined()[0], tone);
  // Sample 1 is the telling one: the tone itself starts at 0, but is already about 0.03 there.
  EXPECT_EQ(result.sink.joined()[0][1], 0.0f);
}

}  // namespace
}  // namespace marrowkit::audio

// The Vorbis encoder: its set-up in the four bitrate modes (as the
// identification header records it), its errors, its Ogg framing, and a
// round trip through vorbisfile.
#include "src/audio/vorbis_encoder.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "src/audio/tests/test_signals.h"

namespace marrowkit::audio {
namespace {

using testing::Bytes;

// Reads four bytes, lowest first, by shifting them in from the highest: 44 AC 00 00 in hex gives
// 44100. The cast to a signed type turns four FF bytes into -1, the value of an unset bitrate. A
// buffer that is too short makes at() throw.
std::int32_t le32(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
  return static_cast<std::int32_t>(value);
}

// The bitrate fields of the identification header, alone on the first
// page: the header's 27 bytes, one lacing value, then the packet.
struct IdentificationBitrates {
  std::int32_t maximum;
  std::int32_t nominal;
  std::int32_t minimum;
};
// The packet starts at 28, after 27 header bytes and one lacing value. Its first 16 bytes hold the
// packet type, the "vorbis" mark, the version, the channels and the sampling frequency, so the
// bitrates lie at 44, 48 and 52.
IdentificationBitrates bitrates_of(const Bytes& ogg) {
  constexpr std::size_t packet = 28;
  return {le32(ogg, packet + 16), le32(ogg, packet + 20), le32(ogg, packet + 24)};
}

// The nominal bitrate libvorbisenc records for a quality level.
std::int32_t nominal_of_quality(int channels, long rate, float quality) {
  // Asking the library itself keeps the expected values right whatever its tuning tables hold. The
  // info must be cleared after use, so the bitrate is copied out first.
  vorbis_info info;
  vorbis_info_init(&info);
  EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, rate, quality), 0);
  const auto nominal = static_cast<std::int32_t>(info.bitrate_nominal);
  vorbis_info_clear(&info);
  return nominal;
}

// Encodes the signal as a single block and finishes the stream. A failed set-up is recorded and
// gives empty bytes, because ASSERT can't be used in a function that returns a value.
Bytes encode(const EncoderSettings& settings, const testing::Planar& signal) {
  auto encoder = VorbisEncoder::set_up(settings);
  if (!encoder) {
    ADD_FAILURE() << encoder.error().text();
    return {};
  }
  // These spans only view the signal, which must outlive the call.
  std::vector<std::span<const float>> channels(signal.begin(), signal.end());
  EXPECT_TRUE(encoder->encode_block(channels).has_value());
  auto ogg = encoder->finish();
  EXPECT_TRUE(ogg.has_value());
  return ogg.value_or(Bytes{});
}

TEST(VorbisEncoder, FirstPageHoldsTheIdentificationHeaderAloneWithSerialOne) {
  // The header pages are read straight after set-up: they are there before a block is encoded or
  // finish() is called.
  auto encoder = VorbisEncoder::set_up({.channels = 2, .sampling_frequency = 44100});
  ASSERT_TRUE(encoder.has_value());
  const Bytes& pages = encoder->output();
  // The first page is 27 + 1 + 30 = 58 bytes long; stopping here keeps the checks of its bytes
  // within the buffer.
  ASSERT_GE(pages.size(), 58u);
  EXPECT_EQ(std::memcmp(pages.data(), "OggS", 4), 0);
  EXPECT_EQ(pages[5], 0x02);                                // first page of the stream
  EXPECT_EQ(le32(pages, 14), 1);                            // serial number
  EXPECT_EQ(pages[26], 1);                                  // one segment
  EXPECT_EQ(pages[27], 30);                                 // of the 30-byte identification header
  EXPECT_EQ(pages[28], 1);                                  // packet type
  EXPECT_EQ(pages[39], 2);                                  // channels
  EXPECT_EQ(le32(pages, 40), 44100);                        // sampling frequency
  EXPECT_EQ(std::memcmp(pages.data() + 58, "OggS", 4), 0);  // the other headers follow on their own page
}

TEST(VorbisEncoder, BitrateModesSetTheEncoderUpAsAsked) {
  struct Case {
    BitrateControlMode mode;
    std::optional<float> metric;
    std::uint8_t channels;
    IdentificationBitrates expected;
  };
  // The metric's unit depends on the mode: in kCQF it is ten times the library's quality, so 5.0
  // means 0.5, and in the others it is kilobits per second, so 96 means 96000. Without a metric,
  // kCQF takes quality 0 for one channel and 0.025 for two.
  const std::vector<Case> cases = {
      // Quality mode records no limits, and the nominal bitrate of the quality.
      {BitrateControlMode::kCQF, std::nullopt, 1, {0, nominal_of_quality(1, 44100, 0.0f), 0}},
      {BitrateControlMode::kCQF, std::nullopt, 2, {0, nominal_of_quality(2, 44100, 0.025f), 0}},
      {BitrateControlMode::kCQF, 5.0f, 2, {0, nominal_of_quality(2, 44100, 0.5f), 0}},
      {BitrateControlMode::kVBR, 96.0f, 2, {-1, 96000, -1}},
      {BitrateControlMode::kABR, 96.0f, 2, {-1, 96000, -1}},
      // libvorbisenc takes 7/8 of a lone maximum as the nominal bitrate.
      {BitrateControlMode::kCABR, 96.0f, 2, {96000, 84000, -1}},
  };
  for (const auto& c : cases) {
    auto encoder = VorbisEncoder::set_up({.channels = c.channels,
                                          .sampling_frequency = 44100,
                                          .bitrate_control_mode = c.mode,
                                          .target_bitrate_control_metric = c.metric});
    ASSERT_TRUE(encoder.has_value()) << encoder.error().text();
    const IdentificationBitrates got = bitrates_of(encoder->output());
    const int mode = static_cast<int>(c.mode);
    EXPECT_EQ(got.maximum, c.expected.maximum) << mode;
    EXPECT_EQ(got.nominal, c.expected.nominal) << mode;
    EXPECT_EQ(got.minimum, c.expected.minimum) << mode;
  }
}

// Both modes write the same three bitrates in the header, so the set-up test can't tell them
// apart; only the encoded audio can. Decoding both rules out that they differ because one is
// broken.
TEST(VorbisEncoder, VbrIsNotRateManagedWhereAbrIs) {
  // The same nominal bitrate: ABR's rate management gives other packets.
  const testing::Planar signal = {testing::sine(44100, 440.0, 44100), testing::sine(44100, 660.0, 44100)};
  const Bytes vbr = encode({.channels = 2,
                            .sampling_frequency = 44100,
                            .bitrate_control_mode = BitrateControlMode::kVBR,
                            .target_bitrate_control_metric = 96.0f},
                           signal);
  const Bytes abr = encode({.channels = 2,
                            .sampling_frequency = 44100,
                            .bitrate_control_mode = BitrateControlMode::kABR,
                            .target_bitrate_control_metric = 96.0f},
                           signal);
  EXPECT_NE(vbr, abr);
  EXPECT_TRUE(testing::decode_ogg(vbr).has_value());
  EXPECT_TRUE(testing::decode_ogg(abr).has_value());
}

TEST(VorbisEncoder, SetUpErrors) {
  struct Case {
    EncoderSettings settings;
    std::string text;
  };
  const std::string invalid_bitrate = "An invalid target bitrate was specified in the options";
  const std::string out_of_range =
      "Vorbis error: Integer outside of expected range: out of range integral type conversion attempted";
  // The bitrate is the metric times 1000, cut to a whole number. A missing metric, 0 and 0.0004
  // (0.4, cut to 0) leave no usable bitrate. 3000000 gives 3000000000, and like the sampling
  // frequency 2147483648 that is above the largest signed 32-bit value, 2147483647. The last two
  // cases pass these checks and are refused by the library, whose function name in the text shows
  // which call was made.
  const std::vector<Case> cases = {
      {{.channels = 2, .sampling_frequency = 44100, .bitrate_control_mode = BitrateControlMode::kVBR}, invalid_bitrate},
      {{.channels = 2,
        .sampling_frequency = 44100,
        .bitrate_control_mode = BitrateControlMode::kVBR,
        .target_bitrate_control_metric = 0.0004f},
       invalid_bitrate},
      {{.channels = 2,
        .sampling_frequency = 44100,
        .bitrate_control_mode = BitrateControlMode::kABR,
        .target_bitrate_control_metric = 0.0f},
       invalid_bitrate},
      {{.channels = 2,
        .sampling_frequency = 44100,
        .bitrate_control_mode = BitrateControlMode::kABR,
        .target_bitrate_control_metric = 3000000.0f},
       out_of_range},
      {{.channels = 1, .sampling_frequency = 2147483648u}, out_of_range},
      {{.channels = 1, .sampling_frequency = 44100, .target_bitrate_control_metric = -5.0f},
       "Vorbis error: Library error: libvorbisenc error calling vorbis_encode_init_vbr: OV_EIMPL: not implemented. "
       "Maybe try other parameters?"},
      {{.channels = 1,
        .sampling_frequency = 1,
        .bitrate_control_mode = BitrateControlMode::kCABR,
        .target_bitrate_control_metric = 96.0f},
       "Vorbis error: Library error: libvorbisenc error calling vorbis_encode_init: OV_EIMPL: not implemented. Maybe "
       "try other parameters?"},
  };
  for (const auto& c : cases) {
    auto encoder = VorbisEncoder::set_up(c.settings);
    ASSERT_FALSE(encoder.has_value()) << c.text;
    EXPECT_EQ(encoder.error().text(), c.text);
  }
}

// 0.0019 gives 1.9 and so 1, not 2. Negative values and NaN become 0, and 5e6 would give
// 5000000000, so it stops at the largest unsigned 32-bit value.
TEST(VorbisEncoder, BitrateOfMetricTruncatesAndSaturates) {
  EXPECT_EQ(bitrate_of_metric(96.0f), 96000u);
  EXPECT_EQ(bitrate_of_metric(0.0019f), 1u);
  EXPECT_EQ(bitrate_of_metric(0.0004f), 0u);
  EXPECT_EQ(bitrate_of_metric(-5.0f), 0u);
  EXPECT_EQ(bitrate_of_metric(std::nanf("")), 0u);
  EXPECT_EQ(bitrate_of_metric(5e6f), 4294967295u);
}

TEST(VorbisEncoder, EncodesEveryFrameGivenAndIgnoresEmptyBlocks) {
  auto encoder = VorbisEncoder::set_up({.channels = 1, .sampling_frequency = 32000});
  ASSERT_TRUE(encoder.has_value());
  const std::vector<float> tone = testing::sine(5000, 500.0, 32000);
  const std::array<std::span<const float>, 1> block = {tone};
  // In libvorbis, reporting zero frames written marks the end of the stream, so an empty block
  // must not be passed on as it is.
  const std::array<std::span<const float>, 1> empty = {std::span<const float>()};
  ASSERT_TRUE(encoder->encode_block(block).has_value());
  ASSERT_TRUE(encoder->encode_block(empty).has_value());  // must not end the stream
  ASSERT_TRUE(encoder->encode_block(block).has_value());
  auto ogg = encoder->finish();
  ASSERT_TRUE(ogg.has_value());
  auto decoded = testing::decode_ogg(*ogg);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->channels, 1);
  EXPECT_EQ(decoded->rate, 32000);
  // The exact count shows that the block after the empty one was kept and that no padding was
  // added: 5000 + 0 + 5000.
  EXPECT_EQ(decoded->frames(), 10000u);
  // At 64 samples a period, 5000 frames hold 78.125 periods, so the phase jumps where the blocks
  // meet. That stretches one period from 64 to 72 samples and lowers the result by about 0.7 Hz,
  // which the tolerance of 1 Hz allows.
  EXPECT_NEAR(testing::tone_frequency(decoded->samples[0], 32000), 500.0, 1.0);
}

}  // namespace
}  // namespace marrowkit::audio

#include "vorbis_optimizer/src/vorbis/audio_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/log_capture.h"
#include "testing/sounds.h"
#include "vorbis_optimizer/src/bitstream/bit_writer.h"
#include "vorbis_optimizer/src/vorbis/setup_header_parse.h"
#include "vorbis_optimizer/src/vorbis/setup_header_rewrite.h"
#include "vorbis_optimizer/tests/setup_builder.h"
#include "vorbis_optimizer/tests/vorbis_reference.h"

namespace sablewren {
namespace {

using marrowkit::testing::encode_with_oggenc;
using marrowkit::testing::TestSignal;
using testing::decode_vorbis;
using testing::optimize_packets;
using testing::read_ogg_packets;

struct EncoderCase {
  std::string name;
  TestSignal signal;
  std::string options;
  // Whether the bitrate manager cuts packets short (a hard maximum at a
  // rate below what the sound needs).
  bool packets_end_early = false;
};

class OggencRoundTrip : public ::testing::TestWithParam<EncoderCase> {};

// libvorbis decodes the rewritten packets to the very samples of the
// input, and the audio packets never grow.
TEST_P(OggencRoundTrip, DecodesToTheSameSamples) {
  const EncoderCase& c = GetParam();
  const auto file = encode_with_oggenc(c.signal, c.options);
  const auto streams = read_ogg_packets(file);
  ASSERT_EQ(streams.size(), 1u);
  const auto& packets = streams[0].packets;
  marrowkit::testing::LogCapture log(marrowkit::logging::Level::kTrace,
                                     "sablewren::vorbis::optimizer::audio_packet_common");
  const auto optimized = optimize_packets(packets);
  const std::size_t kept_short = log.count("Keeping audio packet that ends before its last field");
  EXPECT_EQ(kept_short > 0, c.packets_end_early) << kept_short;
  ASSERT_TRUE(optimized.has_value()) << optimized.error().text();
  const auto before = decode_vorbis(packets);
  const auto after = decode_vorbis(optimized->packets);
  ASSERT_EQ(before.error, "");
  ASSERT_EQ(after.error, "");
  ASSERT_EQ(before.samples.size(), after.samples.size());
  EXPECT_EQ(std::memcmp(before.samples.data(), after.samples.data(), before.samples.size() * sizeof(float)), 0);
  EXPECT_EQ(before.refused_packets, after.refused_packets + optimized->discarded);
  EXPECT_LE(testing::audio_bytes(optimized->packets), testing::audio_bytes(packets));
  EXPECT_EQ(optimized->padding_holds_field, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, OggencRoundTrip,
    ::testing::Values(EncoderCase{"StereoQuality3", {2, 44100, 2.0, 0.1, 1}, "-q 3"},
                      EncoderCase{"MonoQualityMinus1", {1, 22050, 2.0, 0.3, 2}, "-q -1"},
                      EncoderCase{"StereoQuality10", {2, 48000, 1.0, 0.5, 3}, "-q 10"},
                      EncoderCase{"ManagedTruncated", {1, 22050, 10.0, 1.0, 4}, "--managed -b 24 -M 24", true},
                      EncoderCase{"ManagedStereo", {2, 32000, 3.0, 1.0, 9}, "--managed -b 40 -M 40"},
                      EncoderCase{"ManagedMono", {1, 44100, 3.0, 0.8, 5}, "--managed -b 32 -m 16 -M 32"},
                      EncoderCase{"SixChannels", {6, 44100, 1.0, 0.2, 6}, "-q 2"},
                      EncoderCase{"LowRate", {1, 8000, 2.0, 0.2, 7}, "-q 0"},
                      EncoderCase{"Silence", {2, 44100, 1.0, 0.0, 8}, "-q 5 --resample 44100"}),
    [](const auto& test) { return test.param.name; });

// Audio packets of a small made-up stream (one channel, blocks of 64): a
// floor without partitions (two 8-bit Y values) and one residue partition
// of 32 entries of codebook 0 after a partition word of codebook 0.
class CraftedStream : public ::testing::Test {
 protected:
  using Bytes = std::vector<std::uint8_t>;

  std::expected<testing::OptimizedPackets, VorbisOptimizerError> optimize(const std::vector<Bytes>& audio) {
    std::vector<Bytes> packets = {testing::identification_packet(1, 6, 8), comment_, setup_.build()};
    packets.insert(packets.end(), audio.begin(), audio.end());
    return optimize_packets(packets);
  }

  // The entries read from `audio` with `setup_packet`, as "book:entry".
  std::vector<std::string> entries_read(const Bytes& setup_packet, const Bytes& audio) {
    auto setup = parse_setup_header(setup_packet, testing::identification(1));
    EXPECT_TRUE(setup.has_value());
    marrowkit::testing::LogCapture log(marrowkit::logging::Level::kTrace, "sablewren::vorbis::codebook");
    AudioPacketScratch scratch;
    EXPECT_TRUE(analyze_audio_packet(audio, testing::identification(1), *setup, scratch).has_value());
    std::vector<std::string> entries;
    for (const auto& record : log.records()) entries.push_back(record.message);
    return entries;
  }

  // A packet with audio energy: the Y values, then the residue entries.
  static Bytes packet(const std::vector<std::uint32_t>& residue_bits, unsigned lengths_bits = 1) {
    return testing::bits([&](BitWriter& w) {
      w.write(0, 1);
      w.write(1, 1);
      w.write(0x55, 8);
      w.write(0xAA, 8);
      for (const auto bits : residue_bits) w.write(bits, lengths_bits);
    });
  }

  const Bytes comment_ = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
  testing::SetupBuilder setup_;
};

TEST_F(CraftedStream, KeptAndDiscardedPackets) {
  marrowkit::testing::LogCapture log(marrowkit::logging::Level::kTrace,
                                     "sablewren::vorbis::optimizer::audio_packet_common");
  const Bytes full = packet(std::vector<std::uint32_t>(33, 1));
  const Bytes silent = testing::bits([](BitWriter& w) { w.write(0, 2); });
  const auto result = optimize({full, {}, silent, Bytes(full.begin(), full.begin() + 4)});
  ASSERT_TRUE(result.has_value()) << result.error().text();
  EXPECT_EQ(result->discarded, 1u);  // The empty packet, without the discard line.
  EXPECT_EQ(log.count("Discarding audio packet due to premature end of packet"), 0u);
  EXPECT_EQ(log.count("All residue vectors are marked do not decode, skipping residue processing"), 2u);
  EXPECT_EQ(log.count("Keeping audio packet that ends before its last field"), 2u);
  ASSERT_EQ(result->packets.size(), 6u);
  // Entry 1 is all the stream uses: one bit each, the codeword 0.
  EXPECT_EQ(result->packets[3], packet(std::vector<std::uint32_t>(33, 0)));
  EXPECT_EQ(result->packets[4], silent);
  EXPECT_EQ(result->packets[5], packet(std::vector<std::uint32_t>(14, 0)));  // Four bytes, cut after 14 entries.
}

TEST_F(CraftedStream, PacketEndingEarlyDecodesToTheSameEntries) {
  setup_.codebooks[0] = testing::CodebookFields{1, {2, 2, 2, 2}, 1};
  // Mostly entry 0, so that its new code is short and the others long.
  std::vector<std::uint32_t> entries(33, 0);
  entries[5] = 1;
  entries[9] = 2;
  entries[20] = 3;
  const Bytes full = packet(entries, 2);
  const std::vector<Bytes> audio = {full, full, Bytes(full.begin(), full.begin() + 7)};
  const auto result = optimize(audio);
  ASSERT_TRUE(result.has_value()) << result.error().text();
  ASSERT_EQ(result->packets.size(), 6u);
  for (std::size_t i = 0; i < audio.size(); ++i) {
    EXPECT_EQ(entries_read(result->packets[2], result->packets[3 + i]), entries_read(setup_.build(), audio[i])) << i;
    EXPECT_LT(result->packets[3 + i].size(), audio[i].size()) << i;
  }
}

TEST_F(CraftedStream, ModesAndWindows) {
  // Three modes, the last a long block: two mode bits, then two window flags.
  setup_.modes = [](BitWriter& w) {
    w.write(2, 6);
    for (const bool blockflag : {false, false, true}) {
      w.write(blockflag, 1);
      w.write(0, 32);
      w.write(0, 8);
    }
  };
  const Bytes mode3 = testing::bits([](BitWriter& w) {
    w.write(0, 1);
    w.write(3, 2);
  });
  EXPECT_EQ(optimize({mode3}).error().text(), "An audio packet is encoded with mode 3, which was not defined");
  const Bytes mode2 = testing::bits([](BitWriter& w) {
    w.write(0, 1);
    w.write(2, 2);
    w.write(0b11, 2);  // Window flags,
    w.write(0, 1);     // then no energy.
  });
  auto result = optimize({mode2});
  ASSERT_TRUE(result.has_value()) << result.error().text();
  EXPECT_EQ(result->packets.back(), mode2);

  // 64 modes take 6 bits: one byte ends inside the window flags of a long
  // block, and decoders refuse such a packet.
  setup_.modes = [](BitWriter& w) {
    w.write(63, 6);
    for (int i = 0; i < 64; ++i) {
      w.write(1, 1);
      w.write(0, 32);
      w.write(0, 8);
    }
  };
  marrowkit::testing::LogCapture log(marrowkit::logging::Level::kTrace,
                                     "sablewren::vorbis::optimizer::audio_packet_common");
  result = optimize({Bytes{0x7E}});
  ASSERT_TRUE(result.has_value()) << result.error().text();
  EXPECT_EQ(result->discarded, 1u);
  EXPECT_EQ(log.count("Discarding audio packet due to premature end of packet"), 2u);
}

TEST_F(CraftedStream, StructuralErrors) {
  EXPECT_EQ(optimize({Bytes{0x01}}).error().text(),
            "Unexpected Vorbis I packet type: got identification header packet, expected audio packet");
  setup_.codebooks.push_back(testing::CodebookFields{1, {1, 1}, 0});
  setup_.codebooks.push_back(testing::CodebookFields{3, {1, 1}, 1});
  const Bytes full = packet(std::vector<std::uint32_t>(33, 1));
  setup_.residues = testing::residue_reading(1);
  EXPECT_EQ(optimize({full}).error().text(),
            "Codebook 1 is not suitable for vector lookup, but an audio packet tried to do so");
  setup_.residues = testing::residue_reading(2);
  EXPECT_EQ(optimize({full}).error().text(),
            "Codebook 2 has a vector dimension of 3 (expected greater than zero and multiple of 32)");
  // A classbook of no dimensions would never move on to the next partition.
  setup_.residues = testing::residue_reading(0);
  setup_.codebooks[0].dimensions = 0;
  setup_.codebooks[0].lookup_type = 0;
  EXPECT_EQ(optimize({full}).error().text(),
            "Codebook 0 has a vector dimension of 0 (expected greater than zero and multiple of 1)");
}

// Streams of 255 channels, long blocks of 8192 and residue partitions of
// one value, whose packets span 4096 partitions per channel and give one
// channel energy. With residue type 1 that channel's vector is decoded,
// every partition reading one entry; with type 2 one vector interleaves
// all 255, whose partitions read nothing. One class, from a classbook of
// 4096 dimensions: one partition word per 4096 partitions.
struct WideCase {
  std::uint16_t residue_type;
  // Partition words, then entries of codebook 0, per group of partitions.
  std::size_t groups;
  std::size_t entries_per_group;
};

class WideStream : public ::testing::TestWithParam<WideCase> {
 protected:
  using Bytes = std::vector<std::uint8_t>;
  static constexpr std::uint32_t kChannels = 255;
  static constexpr std::uint32_t kPartitionsPerChannel = 4096;

  WideStream() {
    setup_.codebooks = {testing::CodebookFields{1, {1, 1}, 1}, testing::CodebookFields{4096, {1, 1}, 0}};
    const WideCase& c = GetParam();
    setup_.residues = testing::residue_of_single_values(
        c.residue_type, c.residue_type == 2 ? kChannels * kPartitionsPerChannel : kPartitionsPerChannel, 1,
        c.entries_per_group > 0 ? std::optional<std::uint8_t>(0) : std::nullopt);
    setup_.modes = testing::long_block_mode;
  }

  // Channel 0 with energy, the others without; then each group's partition
  // word and entries, all entry 1.
  Bytes packet() const {
    return testing::bits([&](BitWriter& w) {
      w.write(0, 3);  // Audio, both window flags 0.
      w.write(1, 1);
      w.write(0x55, 8);
      w.write(0xAA, 8);
      for (std::uint32_t channel = 1; channel < kChannels; ++channel) w.write(0, 1);
      for (std::size_t bit = 0; bit < GetParam().groups * (1 + GetParam().entries_per_group); ++bit) w.write(1, 1);
    });
  }

  // The entries that analyzing `audio` reads, as the codebook log says.
  static std::vector<std::string> entries_read(const Bytes& audio, CodecSetup& setup, AudioPacketScratch& scratch) {
    marrowkit::testing::LogCapture log(marrowkit::logging::Level::kTrace, "sablewren::vorbis::codebook");
    const auto verdict = analyze_audio_packet(audio, id(), setup, scratch);
    EXPECT_TRUE(verdict.has_value() && *verdict == AudioPacketVerdict(8192));
    std::vector<std::string> entries;
    for (const auto& record : log.records()) entries.push_back(record.message);
    return entries;
  }

  static VorbisIdentification id() {
    return testing::identification(kChannels, 64, 8192);
  }

  testing::SetupBuilder setup_;
};

TEST_P(WideStream, WalksTakeMemoryInProportionToThePacket) {
  const Bytes audio = packet();
  auto setup = parse_setup_header(setup_.build(), id());
  ASSERT_TRUE(setup.has_value()) << setup.error().text();
  std::vector<std::string> expected;
  for (std::size_t group = 0; group < GetParam().groups; ++group) {
    expected.push_back("Reading entry 1 using codebook 1");
    expected.insert(expected.end(), GetParam().entries_per_group, "Reading entry 1 using codebook 0");
  }
  AudioPacketScratch scratch;
  EXPECT_EQ(entries_read(audio, *setup, scratch), expected);

  Bytes rewritten_setup;
  OptimizedCodecSetup optimized = rewrite_setup_header(std::move(*setup), rewritten_setup);
  Bytes rewritten;
  const auto verdict = rewrite_audio_packet(audio, id(), optimized, scratch, rewritten);
  ASSERT_TRUE(verdict.has_value() && *verdict == AudioPacketVerdict(8192));
  // No scratch list holds more items than the packet has bits.
  const std::size_t bits = 8 * audio.size();
  EXPECT_LE(scratch.do_not_decode.capacity(), bits);
  EXPECT_LE(scratch.vectors.capacity(), bits);
  EXPECT_LE(scratch.classes.capacity(), bits);

  auto reparsed = parse_setup_header(rewritten_setup, id());
  ASSERT_TRUE(reparsed.has_value()) << reparsed.error().text();
  EXPECT_EQ(entries_read(rewritten, *reparsed, scratch), expected);
}

INSTANTIATE_TEST_SUITE_P(ResidueTypes, WideStream, ::testing::Values(WideCase{1, 1, 4096}, WideCase{2, 255, 0}),
                         [](const auto& test) { return "Type" + std::to_string(test.param.residue_type); });

}  // namespace
}  // namespace sablewren

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "testing/log_capture.h"
#include "testing/sounds.h"
#include "vorbis_optimizer/sablewren.h"
#include "vorbis_optimizer/src/bitstream/bit_writer.h"
#include "vorbis_optimizer/src/ogg/crc32.h"
#include "vorbis_optimizer/src/ogg/page_writer.h"
#include "vorbis_optimizer/src/remuxer/ogg_to_ogg.h"
#include "vorbis_optimizer/src/remuxer/stream_serials.h"
#include "vorbis_optimizer/tests/ogg_layout.h"
#include "vorbis_optimizer/tests/setup_builder.h"

namespace sablewren {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::raw_pages;

// Packet type 3 and the codec name, then a vendor string of length 0, a comment count of 0 (four
// bytes each) and the framing bit.
const Bytes kComment = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
// A packet of a short block without audio energy: 32 more samples.
const Bytes kSilentShort = {0x00};

// A made-up Vorbis stream of blocks of 64 (or, with `long_blocks`, 8192),
// its audio packets without energy; the input page of audio packet k
// claims `granule(k)`, pages end every `per_page` packets.
struct StreamPlan {
  std::uint32_t serial = 1;
  std::size_t audio_packets = 20;
  // The true position for short blocks: the first packet yields no samples, and each later one
  // adds 64 / 4 + 64 / 4 = 32.
  std::function<std::int64_t(std::size_t)> granule = [](std::size_t k) { return static_cast<std::int64_t>(32 * k); };
  // Must not be 0, as it divides the packet number. Above 255 the lacing table fills up before the
  // planned page end.
  std::size_t per_page = 10;
  bool long_blocks = false;
};

// The identification header gets a page of its own, the comment and setup headers share the next,
// and the audio follows. A smaller `headers` stops after that many header packets, without ending
// the stream.
void write_stream(OggPageWriter& writer, const StreamPlan& plan, std::size_t headers = 3) {
  testing::SetupBuilder setup;
  if (plan.long_blocks) {
    // The default mode has block flag 0. This one sets the flag, so that every packet is a long
    // block; the other fields stay 0.
    setup.modes = [](BitWriter& w) {
      w.write(0, 6);
      w.write(1, 1);
      w.write(0, 32);
      w.write(0, 8);
    };
  }
  // Exponents 8 and 13 give blocks of 256 and 8192.
  const Bytes id = plan.long_blocks ? testing::identification_packet(1, 8, 13) : testing::identification_packet(1);
  writer.write_packet(plan.serial, id, 0, PageEnd::kPage);
  if (headers < 2) return;
  writer.write_packet(plan.serial, kComment, 0, PageEnd::kNone);
  if (headers < 3) return;
  // Without audio packets the setup header is the last packet, so it has to end the stream.
  writer.write_packet(plan.serial, setup.build(), 0, plan.audio_packets == 0 ? PageEnd::kStream : PageEnd::kPage);
  for (std::size_t k = 0; k < plan.audio_packets; ++k) {
    const bool last = k + 1 == plan.audio_packets;
    // The end of the stream takes precedence over a page end due at the same packet: with 20
    // packets and 10 per page, k = 9 ends a page and k = 19 the stream.
    const PageEnd end = last ? PageEnd::kStream : (k + 1) % plan.per_page == 0 ? PageEnd::kPage : PageEnd::kNone;
    writer.write_packet(plan.serial, kSilentShort, plan.granule(k), end);
  }
}

// The streams chained, each written anew (a reused serial begins again).
Bytes file_of(const std::vector<StreamPlan>& streams) {
  Bytes file;
  for (const auto& plan : streams) {
    // A new writer for each stream starts its page numbering afresh, even when the serial has been
    // used before.
    OggPageWriter writer(file);
    write_stream(writer, plan);
  }
  return file;
}

// Stream n of a plain output then has serial `first` + n, which the tests compare literally.
RemuxSettings fixed_serials(std::uint32_t first = 1000) {
  RemuxSettings settings;
  settings.random_stream_serials = false;
  settings.first_stream_serial = first;
  return settings;
}

// An exceeded sample limit is reported by the remuxer as an outcome, not an error; here both
// become the error text.
std::expected<Bytes, std::string> remux(const Bytes& input, const RemuxSettings& settings = fixed_serials()) {
  Bytes output;
  const auto outcome = OggToOggRemuxer::remux(settings, input, output);
  if (!outcome) return std::unexpected(outcome.error().text());
  if (outcome->sample_limit_exceeded) return std::unexpected("sample limit");
  return output;
}

std::string remux_error(const Bytes& input) {
  const auto output = remux(input);
  return output ? "remuxed" : output.error();
}

TEST(Remuxer, Errors) {
  EXPECT_EQ(remux_error({}), "Ogg read error: No Ogg capture pattern found");
  // An Opus stream only.
  Bytes opus;
  {
    OggPageWriter writer(opus);
    const std::string head = "OpusHead\x01\x02\x38\x01\x80\xBB\x00\x00\x00\x00\x00";
    writer.write_packet(77, Bytes(head.begin(), head.end()), 0, PageEnd::kPage);
    const std::string tags = "OpusTags\x00\x00\x00\x00\x00\x00\x00\x00";
    writer.write_packet(77, Bytes(tags.begin(), tags.end()), 0, PageEnd::kPage);
    writer.write_packet(77, Bytes(40, 0xFC), 960, PageEnd::kStream);
  }
  {
    marrowkit::testing::LogCapture log(marrowkit::logging::Level::kInfo, "sablewren::remuxer");
    EXPECT_EQ(remux_error(opus), "No Vorbis bitstream found. Is this Ogg Vorbis data?");
    // Logged once for the stream, not for each of its three packets.
    EXPECT_EQ(log.count("Ignoring non-Vorbis logical bitstream with serial 77"), 1u);
  }
  // Two Vorbis streams begun before the first ends.
  Bytes grouped;
  {
    OggPageWriter writer(grouped);
    // Stream 1 gets no end-of-stream page, so it is still open when stream 2 begins.
    writer.write_packet(1, testing::identification_packet(1), 0, PageEnd::kPage);
    write_stream(writer, StreamPlan{2});
  }
  EXPECT_EQ(remux_error(grouped), "Remuxing Ogg bitstreams with grouped logical bitstreams is not supported");
  // A chained stream that takes the serial of one before it, Vorbis or not.
  EXPECT_EQ(remux_error(file_of({StreamPlan{5}, StreamPlan{5}})),
            "Remuxing Ogg bitstreams with grouped logical bitstreams is not supported");
  Bytes foreign_then_vorbis = opus;
  {
    OggPageWriter writer(foreign_then_vorbis);
    write_stream(writer, StreamPlan{77});
  }
  EXPECT_EQ(remux_error(foreign_then_vorbis),
            "Remuxing Ogg bitstreams with grouped logical bitstreams is not supported");
  const Bytes good = file_of({StreamPlan{}});
  // The file's last page lacks its final byte, so it cannot be read whole.
  EXPECT_EQ(remux_error(Bytes(good.begin(), good.end() - 1)), "Ogg read error: I/O error");
  // A Vorbis stream with a bad identification header fails the file.
  Bytes bad_block_sizes;
  {
    OggPageWriter writer(bad_block_sizes);
    Bytes id = testing::identification_packet(1);
    // Byte 28 holds both block size exponents, after 7 bytes of type and name, 4 of version, 1 of
    // channels and 16 of rates. 0x55 means 2^5 = 32 for both, below the smallest Vorbis block of
    // 64.
    id[28] = 0x55;
    writer.write_packet(1, id, 0, PageEnd::kStream);
  }
  EXPECT_EQ(remux_error(bad_block_sizes), "Vorbis optimization error: Invalid Vorbis I block sizes: 32, 32");
}

TEST(Remuxer, PageLayoutOfThreeHundredPackets) {
  const auto output = remux(file_of({StreamPlan{1, 300}}));
  ASSERT_TRUE(output.has_value()) << output.error();
  EXPECT_EQ(testing::check_page_layout(*output), "");
  const auto pages = raw_pages(*output);
  // The input ends a page every 10 packets, but the output is paged anew: one header page, one for
  // the other two headers, then 255 and 45 audio packets.
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0].lacing.size(), 1u);
  EXPECT_EQ(pages[1].lacing.size(), 2u);
  EXPECT_EQ(pages[2].lacing.size(), 255u);
  EXPECT_EQ(pages[3].lacing.size(), 45u);
  EXPECT_EQ(pages[0].granule_position, 0);
  EXPECT_EQ(pages[1].granule_position, 0);
  // A page's position is that of its last packet: packets 0 to 254 fill the first audio page.
  EXPECT_EQ(pages[2].granule_position, 32 * 254);
  EXPECT_EQ(pages[3].granule_position, 32 * 299);
  for (const auto& page : pages) EXPECT_EQ(page.serial, 1000u);
}

// The granule position of each output page that ends an audio packet.
std::vector<std::int64_t> audio_granules(const Bytes& output) {
  std::vector<std::int64_t> granules;
  std::size_t ended = 0;
  for (const auto& page : raw_pages(output)) {
    // A lacing value below 255 ends a packet, and the first three packets are the headers. The
    // count runs over the whole file, so this suits a single stream, and one whose audio pages
    // each end a packet.
    for (const auto lacing : page.lacing) ended += lacing < 255 ? 1 : 0;
    if (ended > 3) granules.push_back(page.granule_position);
  }
  return granules;
}

TEST(Remuxer, GranulePositions) {
  // The input counts 1000 samples before the first decoded one and trims
  // 10 at the end: the output counts from 0 and keeps the trimming.
  StreamPlan offset{1, 600};
  offset.granule = [](std::size_t k) { return 1000 + 32 * static_cast<std::int64_t>(k) - (k == 599 ? 10 : 0); };
  auto output = remux(file_of({offset}));
  ASSERT_TRUE(output.has_value()) << output.error();
  // 600 packets fill pages that end with packets 254, 509 and 599. The last input position is 1000
  // + 19168 - 10 = 20158, which becomes 19158 without the offset.
  EXPECT_EQ(audio_granules(*output), (std::vector<std::int64_t>{32 * 254, 32 * 509, 32 * 599 - 10}));
  // Kept without discarding the offset.
  RemuxSettings keep = fixed_serials();
  keep.discard_start_sample_offset = false;
  output = remux(file_of({offset}), keep);
  ASSERT_TRUE(output.has_value()) << output.error();
  EXPECT_EQ(audio_granules(*output),
            (std::vector<std::int64_t>{1000 + 32 * 254, 1000 + 32 * 509, 1000 + 32 * 599 - 10}));
  // A last page that claims more samples than the packets hold gets the
  // computed position; so does one that would leave its packet none.
  for (const std::int64_t last : {32 * 599 + 50, 32 * 598}) {
    StreamPlan claims{1, 600};
    claims.granule = [last](std::size_t k) { return k == 599 ? last : 32 * static_cast<std::int64_t>(k); };
    output = remux(file_of({claims}));
    ASSERT_TRUE(output.has_value()) << output.error();
    EXPECT_EQ(audio_granules(*output).back(), 32 * 599) << last;
  }
  // Untrusted extreme positions saturate instead of overflowing.
  StreamPlan extreme{1, 30};
  extreme.granule = [](std::size_t k) { return k % 2 == 0 ? INT64_MAX : INT64_MIN; };
  RemuxSettings raw = fixed_serials();
  raw.discard_start_sample_offset = false;
  Bytes ignored;
  EXPECT_TRUE(OggToOggRemuxer::remux(raw, file_of({extreme}), ignored).has_value());
  // The same input once more with the start offset discarded, which subtracts from the positions.
  // Only success matters in both runs.
  EXPECT_TRUE(remux(file_of({extreme})).has_value());
}

TEST(Remuxer, ChainedAndForeignStreams) {
  auto output = remux(file_of({StreamPlan{1}, StreamPlan{2}}));
  ASSERT_TRUE(output.has_value()) << output.error();
  std::set<std::uint32_t> serials;
  for (const auto& page : raw_pages(*output)) serials.insert(page.serial);
  EXPECT_EQ(serials, (std::set<std::uint32_t>{1000, 1001}));
  EXPECT_EQ(testing::check_page_layout(*output), "");

  for (int round = 0; round < 20; ++round) {
    const auto random = optimize_ogg_vorbis(file_of({StreamPlan{1}, StreamPlan{2}}), false);
    ASSERT_TRUE(random.has_value()) << random.error().text();
    const auto pages = raw_pages(*random);
    // With two streams the last page's serial minus the first's is the random step. Unsigned
    // subtraction keeps this right when the serials wrap past 2^32.
    const std::uint32_t step = pages.back().serial - pages.front().serial;
    // The step varies from run to run, so only its bounds can be checked, over 20 rounds.
    EXPECT_TRUE(step % 2 == 1 && step <= 31) << step;
  }

  // Obfuscated chained streams keep apart: every serial begins once, on
  // its first page, and the streams' serials never meet.
  RemuxSettings obfuscated = fixed_serials();
  obfuscated.ogg_obfuscation = true;
  output = remux(file_of({StreamPlan{1}, StreamPlan{2}, StreamPlan{3}}), obfuscated);
  ASSERT_TRUE(output.has_value()) << output.error();
  std::set<std::uint32_t> begun;
  serials.clear();
  for (const auto& page : raw_pages(*output)) {
    // Holds in both directions: a page has the beginning-of-stream flag exactly when its serial
    // has not been seen before.
    EXPECT_EQ((page.flags & 2) != 0, serials.insert(page.serial).second) << page.serial;
    if ((page.flags & 2) != 0) begun.insert(page.serial);
  }
  // Each stream takes two serials, its own and the next one for the identification page, so
  // chained streams lie 3 apart. A distance of 1 would give stream 2 the serial of stream 1's
  // first page.
  EXPECT_EQ(begun, (std::set<std::uint32_t>{1000, 1001, 1003, 1004, 1006, 1007}));

  // A Vorbis stream grouped with another kind: the other is dropped.
  Bytes mixed;
  {
    OggPageWriter writer(mixed);
    writer.write_packet(1, testing::identification_packet(1), 0, PageEnd::kPage);
    // Begins while the Vorbis stream is open and ends before its audio, so foreign pages lie
    // between the Vorbis ones.
    writer.write_packet(9, Bytes{'f', 'o', 'r', 'e', 'i', 'g', 'n'}, 0, PageEnd::kPage);
    testing::SetupBuilder setup;
    writer.write_packet(1, kComment, 0, PageEnd::kNone);
    writer.write_packet(1, setup.build(), 0, PageEnd::kPage);
    writer.write_packet(9, Bytes(100, 9), 5, PageEnd::kStream);
    writer.write_packet(1, kSilentShort, 0, PageEnd::kNone);
    writer.write_packet(1, kSilentShort, 32, PageEnd::kStream);
  }
  output = remux(mixed);
  ASSERT_TRUE(output.has_value()) << output.error();
  serials.clear();
  for (const auto& page : raw_pages(*output)) serials.insert(page.serial);
  EXPECT_EQ(serials, (std::set<std::uint32_t>{1000}));
}

TEST(Remuxer, SerialNumbers) {
  // Stands in for the random source. The first four bytes are a little-endian 1 that is added to
  // the first serial, and the fifth determines the step.
  const auto fixed = [](std::span<std::uint8_t> out) {
    const std::uint8_t bytes[5] = {1, 0, 0, 0, 0xFF};
    std::copy(bytes, bytes + 5, out.begin());
    return true;
  };
  StreamSerials serials = make_stream_serials(0xFFFF'FFFFu, true, fixed);
  // 0xFFFFFFFF + 1.
  EXPECT_EQ(serials.base, 0u);  // Wrapping.
  // Even 0xFF gives no more than 31, so the step stays within its bounds.
  EXPECT_EQ(serials.step, 31u);
  EXPECT_EQ(serials.serial(2), 62u);
  // Without random serials the source has no effect and the step is 1: 7 + 3 = 10.
  EXPECT_EQ(make_stream_serials(7, false, fixed).serial(3), 10u);

  marrowkit::testing::LogCapture log(marrowkit::logging::Level::kWarn, "sablewren::remuxer");
  // A source that fails must not fail the remuxing: a warning is logged, and the fallback's step
  // keeps the same bounds.
  serials = make_stream_serials(0, true, [](std::span<std::uint8_t>) { return false; });
  EXPECT_EQ(serials.step % 2, 1u);
  EXPECT_LE(serials.step, 31u);
  EXPECT_EQ(log.count("Could not get a cryptographically-secure random stream serial. Falling back to a "
                      "timestamp-based random serial"),
            1u);
  std::uint8_t a[5];
  std::uint8_t b[5];
  // The fallback depends on its seed alone: equal seeds give equal bytes.
  fallback_random_bytes(12345, a);
  fallback_random_bytes(12345, b);
  EXPECT_TRUE(std::equal(a, a + 5, b));
}

TEST(OptimizeOggVorbis, SampleLimit) {
  // Long blocks of 8192: every packet after the first adds 4096 samples,
  // so 524289 packets reach 2^31 when the last page claims it.
  for (const std::int64_t last : {std::int64_t{2147483647}, std::int64_t{2147483648}}) {
    StreamPlan plan{1, 524289};
    plan.long_blocks = true;
    plan.per_page = 250;
    plan.granule = [last](std::size_t k) { return k == 524288 ? last : 4096 * static_cast<std::int64_t>(k); };
    const auto output = optimize_ogg_vorbis(file_of({plan}), false);
    if (last < 2147483648) {
      ASSERT_TRUE(output.has_value()) << output.error().text();
      EXPECT_EQ(raw_pages(*output).back().granule_position, last);
    } else {
      ASSERT_FALSE(output.has_value());
      EXPECT_EQ(output.error().variant(), OptimizeOggVorbisError::Variant::kTooLongForMinecraft);
      EXPECT_EQ(output.error().text(),
                "The Minecraft sample count limit for audio files was exceeded. Please reduce the sampling frequency "
                "or duration");
    }
  }
  const auto failed = optimize_ogg_vorbis(Bytes{}, false);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text(), "Ogg read error: No Ogg capture pattern found");
  EXPECT_EQ(failed.error().debug_text(), "TwoPassOptimization(OggError(NoCapturePattern))");
}

// Obfuscation is the plain output with three changes: the bitrates of the
// identification header, the serial of its page (with what follows from
// it: the stream's own serial begins, and counts its pages, from the next
// page), and the granule positions XORed with 2^63.
TEST(OptimizeOggVorbis, ObfuscationChangesExactlyThreeThings) {
  const Bytes input = marrowkit::testing::encode_with_oggenc({2, 44100, 1.0, 0.2, 3}, "-q 1");
  RemuxSettings settings = fixed_serials(500);
  Bytes plain;
  ASSERT_TRUE(OggToOggRemuxer::remux(settings, input, plain).has_value());
  settings.ogg_obfuscation = true;
  Bytes obfuscated;
  ASSERT_TRUE(OggToOggRemuxer::remux(settings, input, obfuscated).has_value());

  Bytes expected = plain;
  const auto pages = raw_pages(plain);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::size_t at = pages[i].offset;
    // Writes the low `length` bytes of `value`, little-endian as in Ogg headers, at `offset` from
    // the page's start. The offsets used are 6 for the granule position, 14 the serial, 18 the
    // sequence number and 22 the checksum.
    const auto put = [&](std::size_t offset, std::uint64_t value, int length) {
      for (int b = 0; b < length; ++b)
        expected[at + offset + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(value >> (8 * b));
    };
    if (i == 0) {
      put(14, 501, 4);
      const std::size_t body = at + 27 + pages[0].lacing.size();
      // Bytes 16 to 27 of the identification packet are its three bitrates of 4 bytes each; all
      // their bits are set.
      std::fill(expected.begin() + static_cast<std::ptrdiff_t>(body + 16),
                expected.begin() + static_cast<std::ptrdiff_t>(body + 28), 0xFF);
    } else {
      // The first page has left for serial 501, so page 1 becomes number 0 of serial 500 and must
      // carry the beginning-of-stream flag.
      put(18, pages[i].sequence - 1, 4);
      if (i == 1) expected[at + 5] |= 2;
    }
    // -1 marks a page on which no packet ends; it stays as it is.
    if (pages[i].granule_position != -1) {
      put(6, static_cast<std::uint64_t>(pages[i].granule_position) ^ (std::uint64_t{1} << 63), 8);
    }
    // An Ogg checksum is computed with its own field at zero, and after every other change to the
    // page.
    put(22, 0, 4);
    const std::size_t length = (i + 1 < pages.size() ? pages[i + 1].offset : plain.size()) - at;
    put(22, ogg_crc32(0, std::span<const std::uint8_t>(expected).subspan(at, length)), 4);
  }
  EXPECT_EQ(obfuscated, expected);
  // Position 0 with only the top bit flipped is the smallest 64-bit value.
  EXPECT_EQ(raw_pages(obfuscated)[1].granule_position, static_cast<std::int64_t>(std::uint64_t{1} << 63));
}

}  // namespace
}  // namespace sablewren

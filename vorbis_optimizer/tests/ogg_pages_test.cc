#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/sounds.h"
#include "vorbis_optimizer/src/ogg/crc32.h"
#include "vorbis_optimizer/src/ogg/page_reader.h"
#include "vorbis_optimizer/src/ogg/page_writer.h"
#include "vorbis_optimizer/tests/ogg_layout.h"
#include "vorbis_optimizer/tests/vorbis_reference.h"

namespace sablewren {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ReadPacket {
  Bytes data;
  OggPacket flags;
};

// Every packet, or the reader's error text.
std::expected<std::vector<ReadPacket>, std::string> read_all(const Bytes& file) {
  OggPacketReader reader(file);
  std::vector<ReadPacket> packets;
  for (;;) {
    // Three outcomes: an error drops the packets read so far and returns its text, an empty
    // optional is the regular end of the file, anything else is a packet.
    auto next = reader.next();
    if (!next) return std::unexpected(next.error().text());
    if (!*next) return packets;
    packets.push_back({Bytes((*next)->data.begin(), (*next)->data.end()), **next});
  }
}

std::string read_error(const Bytes& file) {
  const auto packets = read_all(file);
  return packets ? "read " + std::to_string(packets->size()) + " packets" : packets.error();
}

Bytes packet_of(std::size_t size, std::uint8_t fill) {
  return Bytes(size, fill);
}

// Two chained streams of a few packets, one of them longer than a page.
Bytes two_streams() {
  Bytes file;
  OggPageWriter writer(file);
  // This page takes 58 bytes: 27 of header, 1 lacing value and 30 of data. ReaderErrors counts on
  // that when it changes bytes 4 and 40.
  writer.write_packet(7, packet_of(30, 1), 0, PageEnd::kPage);
  writer.write_packet(7, packet_of(255, 2), 0, PageEnd::kNone);
  writer.write_packet(7, packet_of(70000, 3), 100, PageEnd::kNone);
  writer.write_packet(7, packet_of(0, 4), 200, PageEnd::kStream);
  writer.write_packet(9, packet_of(10, 5), 0, PageEnd::kStream);
  return file;
}

TEST(OggCrc32, MatchesTheBitwiseDefinition) {
  std::mt19937 random(3);
  for (int round = 0; round < 50; ++round) {
    Bytes data(random() % 300);
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    // Starts from 0, takes the top bit first and has no final inversion, so empty data gives 0.
    std::uint32_t expected = 0;
    for (const auto byte : data) {
      expected ^= std::uint32_t{byte} << 24;
      for (int bit = 0; bit < 8; ++bit)
        expected = (expected & 0x8000'0000u) ? (expected << 1) ^ 0x04C1'1DB7u : expected << 1;
    }
    EXPECT_EQ(ogg_crc32(0, data), expected);
  }
}

TEST(OggPages, WriterPagesReadBack) {
  const Bytes file = two_streams();
  const auto pages = testing::raw_pages(file);
  // 30 alone; 255 (two lacing values) and the 70000 bytes (275) fill 255
  // lacing values, then the rest of it and the empty packet; then the other
  // stream.
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0].flags, 2);
  EXPECT_EQ(pages[1].lacing.size(), 255u);
  EXPECT_EQ(pages[1].flags, 0);
  EXPECT_EQ(pages[1].granule_position, 0) << "the 255-byte packet ends there";
  // Page 1 has room for 253 of the long packet's 275 lacing values; the other 22 and the empty
  // packet's single one make 23.
  EXPECT_EQ(pages[2].lacing.size(), 23u);
  EXPECT_EQ(pages[2].flags, 1 | 4);
  EXPECT_EQ(pages[2].granule_position, 200);
  EXPECT_EQ(pages[2].sequence, 2u);
  EXPECT_EQ(pages[3].serial, 9u);
  EXPECT_EQ(pages[3].flags, 2 | 4);

  const auto packets = read_all(file);
  ASSERT_TRUE(packets.has_value()) << packets.error();
  ASSERT_EQ(packets->size(), 5u);
  EXPECT_EQ((*packets)[2].data, packet_of(70000, 3));
  // Written with 100, but a page has one position, that of the last packet ending on it: here the
  // empty packet's 200.
  EXPECT_EQ((*packets)[2].flags.granule_position, 200);
  EXPECT_TRUE((*packets)[0].flags.first_of_stream);
  EXPECT_FALSE((*packets)[1].flags.first_of_stream);
  EXPECT_TRUE((*packets)[1].flags.last_on_page);
  EXPECT_TRUE((*packets)[3].flags.last_of_stream);
  EXPECT_FALSE((*packets)[2].flags.last_of_stream);
  EXPECT_TRUE((*packets)[4].flags.first_of_stream && (*packets)[4].flags.last_of_stream);
}

TEST(OggPages, WriterKeepsEachStreamsOpenPage) {
  Bytes file;
  {
    OggPageWriter writer(file);
    writer.write_packet(7, packet_of(300, 1), 10, PageEnd::kNone);
    writer.write_packet(9, packet_of(20, 2), 20, PageEnd::kStream);
    writer.write_packet(5, packet_of(40, 3), 30, PageEnd::kNone);
    writer.write_packet(7, packet_of(70000, 4), 40, PageEnd::kStream);
  }
  // Stream 5's page was never written.
  const auto pages = testing::raw_pages(file);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].serial, 9u);
  EXPECT_EQ(pages[1].serial, 7u);
  EXPECT_EQ(pages[1].lacing.size(), 255u);
  EXPECT_EQ(pages[1].granule_position, 10);
  EXPECT_EQ(pages[2].serial, 7u);
  EXPECT_EQ(pages[2].flags, 1 | 4);
  EXPECT_EQ(pages[2].granule_position, 40);
  const auto packets = read_all(file);
  ASSERT_TRUE(packets.has_value()) << packets.error();
  ASSERT_EQ(packets->size(), 3u);
  EXPECT_EQ((*packets)[1].data, packet_of(300, 1));
  EXPECT_EQ((*packets)[2].data, packet_of(70000, 4));
}

TEST(OggPages, ReaderAgreesWithLibogg) {
  const Bytes file = marrowkit::testing::encode_with_oggenc({2, 44100, 1.0, 0.3, 1}, "-q 2");
  const auto ours = read_all(file);
  ASSERT_TRUE(ours.has_value());
  const auto theirs = testing::read_ogg_packets(file);
  ASSERT_EQ(theirs.size(), 1u);
  // Must stop the test on a mismatch, since the loop indexes both lists by the same `i`.
  ASSERT_EQ(ours->size(), theirs[0].packets.size());
  for (std::size_t i = 0; i < ours->size(); ++i) EXPECT_EQ((*ours)[i].data, theirs[0].packets[i]) << i;
}

TEST(OggPages, ReaderErrors) {
  const Bytes good = two_streams();
  EXPECT_EQ(read_error({}), "No Ogg capture pattern found");
  EXPECT_EQ(read_error(Bytes(1000, 'x')), "No Ogg capture pattern found");

  Bytes padded = good;
  padded.insert(padded.begin(), 153600, 'x');
  EXPECT_EQ(read_error(padded), "read 5 packets") << "the capture pattern is searched for 153600 bytes";
  padded.insert(padded.begin(), 'x');
  EXPECT_EQ(read_error(padded), "No Ogg capture pattern found");

  Bytes trailing = good;
  trailing.insert(trailing.end(), 153600, 'x');
  EXPECT_EQ(read_error(trailing), "read 5 packets");
  trailing.push_back('x');
  EXPECT_EQ(read_error(trailing), "No Ogg capture pattern found");

  EXPECT_EQ(read_error(Bytes(good.begin(), good.end() - 1)), "I/O error");
  EXPECT_EQ(read_error(Bytes(good.begin(), good.end() - 30)), "I/O error");
  Bytes changed = good;
  changed[40] ^= 1;
  EXPECT_EQ(read_error(changed), "CRC32 hash mismatch");
  changed = good;
  changed[4] = 1;
  EXPECT_EQ(read_error(changed), "A non zero stream structure version was passed");

  // The second page of stream 7 left out: the next page continues a packet
  // that never began.
  const auto pages = testing::raw_pages(good);
  Bytes holed(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(pages[1].offset));
  holed.insert(holed.end(), good.begin() + static_cast<std::ptrdiff_t>(pages[2].offset), good.end());
  EXPECT_EQ(read_error(holed), "Constraint violated");
}

}  // namespace
}  // namespace sablewren

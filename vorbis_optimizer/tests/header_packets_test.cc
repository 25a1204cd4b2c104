/*
 * Checks how the identification and comment headers are parsed and written back. The two differ in
 * strictness: a flawed identification header is mostly refused with a specific error, while a
 * comment header that ends early still yields whatever was complete. Copying goes through the
 * parsed values, so the output can differ from the input: framing is restored, bitrates come from
 * the parsed record, and the vendor and comments follow the settings. Expected packets are built
 * by helpers and compared byte for byte.
 */
#include "vorbis_optimizer/src/vorbis/header_packets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/log_capture.h"
#include "vorbis_optimizer/tests/setup_builder.h"

namespace sablewren {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns "parsed" on success, so that one table can hold accepted and refused packets alike.
std::string identification_error(const Bytes& packet) {
  const auto id = parse_identification_header(packet);
  return id ? "parsed" : id.error().text();
}

TEST(IdentificationHeader, Checks) {
  // The block sizes are given as exponents: 8 and 11 stand for 256 and 2048.
  const Bytes good = testing::identification_packet(2, 8, 11);
  const auto id = parse_identification_header(good);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(*id, testing::identification(2, 256, 2048));

  // Six bytes cannot hold the type byte and the six-letter signature. The 29-byte packet further
  // down gets past those checks and fails on its length instead.
  EXPECT_EQ(identification_error(Bytes(good.begin(), good.begin() + 6)), "Too small Vorbis I packet of 6 bytes");
  Bytes changed = good;
  changed[0] = 2;
  EXPECT_EQ(identification_error(changed), "Invalid Vorbis I packet type: 2");
  changed[0] = 0;
  EXPECT_EQ(identification_error(changed),
            "Unexpected Vorbis I packet type: got audio packet, expected identification header packet");
  changed = good;
  changed[6] = 'S';
  EXPECT_EQ(identification_error(changed), "Invalid Vorbis I packet signature, sync or framing pattern");
  EXPECT_EQ(identification_error(Bytes(good.begin(), good.begin() + 29)),
            "Unexpected Vorbis I identification header packet length: got 29 bytes, expected 30");
  changed = good;
  changed[7] = 1;
  EXPECT_EQ(identification_error(changed), "Vorbis codec version 1 is not supported");
  changed = good;
  changed[11] = 0;
  EXPECT_EQ(identification_error(changed), "Invalid number of audio channels: 0");
  changed = good;
  // The rate is a little-endian field in bytes 12 to 15. Clearing the low two bytes is enough, as
  // the high two are zero already for a rate below 65536.
  changed[12] = changed[13] = 0;
  EXPECT_EQ(identification_error(changed), "Invalid sampling frequency: 0");
  // One byte holds both exponents, the first block size in the low half: 0x9A gives 2^10 = 1024
  // and 2^9 = 512. The rows cover sizes below 64, a first size larger than the second, a valid
  // pair, and sizes above 8192.
  for (const auto& [byte, text] :
       std::vector<std::pair<std::uint8_t, std::string>>{{0x55, "Invalid Vorbis I block sizes: 32, 32"},
                                                         {0x9A, "Invalid Vorbis I block sizes: 1024, 512"},
                                                         {0xB8, "parsed"},
                                                         {0xEE, "Invalid Vorbis I block sizes: 16384, 16384"}}) {
    changed = good;
    changed[28] = byte;
    EXPECT_EQ(identification_error(changed), text);
  }
}

TEST(IdentificationHeader, CopyRepairsFramingAndTakesTheRecordedValues) {
  Bytes packet = testing::identification_packet(1);
  // A cleared framing byte and a surplus byte at the end are both accepted, although a packet one
  // byte short is not.
  packet[29] = 0;
  packet.push_back(0x77);
  auto id = parse_identification_header(packet);
  ASSERT_TRUE(id.has_value());
  id->maximum_bitrate = id->nominal_bitrate = id->minimum_bitrate = -1;
  Bytes out;
  copy_identification_header(packet, *id, out);
  Bytes expected = testing::identification_packet(1);
  // The three bitrates are 4 bytes each, so -1 fills bytes 16 to 27 with 0xFF; byte 28, the block
  // sizes, stays as it was.
  std::fill(expected.begin() + 16, expected.begin() + 28, 0xFF);
  EXPECT_EQ(out, expected);
}

// A comment header: the vendor, then the comments, then the framing byte.
Bytes comment_packet(const std::string& vendor, const std::vector<std::string>& comments) {
  Bytes packet = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  // Lengths and counts are four bytes, lowest first: 6 becomes 06 00 00 00.
  const auto u32 = [&](std::size_t value) {
    for (int i = 0; i < 4; ++i) packet.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  u32(vendor.size());
  packet.insert(packet.end(), vendor.begin(), vendor.end());
  u32(comments.size());
  for (const auto& comment : comments) {
    u32(comment.size());
    packet.insert(packet.end(), comment.begin(), comment.end());
  }
  packet.push_back(1);
  return packet;
}

// Parses and writes in one step. The packet has to parse, because EXPECT_TRUE does not stop the
// test before the result is used.
Bytes copied(const Bytes& packet, VorbisHeaderSettings settings) {
  const auto data = parse_comment_header(packet, settings);
  EXPECT_TRUE(data.has_value());
  Bytes out;
  EXPECT_TRUE(copy_comment_header(*data, out).has_value());
  return out;
}

TEST(CommentHeader, Policies) {
  const Bytes input = comment_packet("Xiph", {"TITLE=a", "ARTIST=b"});
  const VorbisHeaderSettings keep_short{UserCommentPolicy::kKeep, VendorStringPolicy::kAppendShortTag};
  const Bytes tagged = copied(input, keep_short);
  EXPECT_EQ(tagged, comment_packet("Xiph; SW v0.1.4", {"TITLE=a", "ARTIST=b"}));
  // A vendor string that already has a tag is left alone, even when the other tag length is asked
  // for, so repeated runs do not pile up tags.
  EXPECT_EQ(copied(tagged, keep_short), tagged);
  EXPECT_EQ(copied(tagged, {UserCommentPolicy::kKeep, VendorStringPolicy::kAppendLongTag}), tagged);
  // An empty vendor still gets the "; " separator when a tag is appended; replacing the vendor
  // writes the tag without it.
  EXPECT_EQ(copied(comment_packet("", {}), {UserCommentPolicy::kKeep, VendorStringPolicy::kAppendLongTag}),
            comment_packet("; Sablewren v0.1.4 (2023-06-25)", {}));
  EXPECT_EQ(copied(input, {UserCommentPolicy::kKeep, VendorStringPolicy::kReplaceWithLongTag}),
            comment_packet("Sablewren v0.1.4 (2023-06-25)", {"TITLE=a", "ARTIST=b"}));
  EXPECT_EQ(copied(input, {UserCommentPolicy::kKeep, VendorStringPolicy::kKeep}), input);
  // What the program asks for: 16 bytes whatever the input.
  const Bytes minimal = copied(input, {UserCommentPolicy::kDrop, VendorStringPolicy::kClear});
  // Seven bytes of type and signature, two zero 32-bit counts and the framing byte.
  EXPECT_EQ(minimal, (Bytes{3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(CommentHeader, EndingEarlyKeepsWhatWasComplete) {
  const Bytes full = comment_packet("vendor", {"A=1", "B=2"});
  const VorbisHeaderSettings keep{};
  {
    marrowkit::testing::LogCapture log(marrowkit::logging::Level::kWarn, "sablewren");
    // This removes the framing byte and "=2", leaving "B" of a comment declared as 3 bytes long.
    // The rewritten comment count must drop from 2 to 1 to match.
    const Bytes cut(full.begin(), full.end() - 3);  // Inside the second comment.
    EXPECT_EQ(copied(cut, keep), comment_packet("vendor", {"A=1"}));
    EXPECT_EQ(log.count("End of Vorbis packet while decoding the comment header. The comment header is likely corrupt, "
                        "but optimization can continue"),
              1u);
  }
  // Seven bytes of signature, four of length and only "ve" of the six-byte vendor.
  const Bytes in_vendor(full.begin(), full.begin() + 13);
  const auto data = parse_comment_header(in_vendor, {UserCommentPolicy::kKeep, VendorStringPolicy::kAppendShortTag});
  ASSERT_TRUE(data.has_value());
  // A vendor that was cut off is unset rather than empty, so no tag is appended to it and it is
  // written with length 0.
  EXPECT_FALSE(data->vendor.has_value());
  Bytes out;
  ASSERT_TRUE(copy_comment_header(*data, out).has_value());
  EXPECT_EQ(out, (Bytes{3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  // Leniency covers early ends only; a wrong packet type is still an error.
  EXPECT_EQ(parse_comment_header(Bytes{5, 'v', 'o', 'r', 'b', 'i', 's'}, keep).error().text(),
            "Unexpected Vorbis I packet type: got setup header packet, expected comment header packet");
}

}  // namespace
}  // namespace sablewren

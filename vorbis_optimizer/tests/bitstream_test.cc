/*
 * Checks the bit packing by hand-worked literals for the reader, then checks the writer by reading
 * its output back through that reader. A bit order wrong in both would therefore show only in the
 * literal cases. The cases also pin down what a failed read leaves behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "vorbis_optimizer/src/bitstream/bit_reader.h"
#include "vorbis_optimizer/src/bitstream/bit_writer.h"

namespace sablewren {
namespace {

TEST(BitReader, ReadsLeastSignificantBitFirst) {
  const std::vector<std::uint8_t> data = {0b1010'1101, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A};
  BitReader reader(data);
  EXPECT_EQ(reader.read(1), 1u);
  EXPECT_EQ(reader.read(3), 0b110u);
  EXPECT_EQ(reader.read(0), 0u);
  EXPECT_EQ(reader.read(8), 0xFAu);          // 1010 from the first byte, then 1111.
  EXPECT_EQ(reader.read(32), 0x8563'412Fu);  // Across five bytes.
  EXPECT_EQ(reader.bits_left(), 12u);
}

TEST(BitReader, TellsEndOfDataFromOtherErrors) {
  const std::vector<std::uint8_t> data = {0xAB};
  BitReader reader(data);
  // Width is judged before the data left: 33 bits also exceed the 8 available, yet the error is
  // kTooWide. The next read still starts at bit 0.
  EXPECT_EQ(reader.read(33).error(), BitReadError::kTooWide);
  EXPECT_EQ(reader.read(5), 0b01011u);
  EXPECT_EQ(reader.read(4).error(), BitReadError::kEndOfData);
  EXPECT_EQ(reader.bit_position(), 5u) << "a failed read keeps the position";
  EXPECT_EQ(reader.read(3), 0b101u);
  EXPECT_EQ(reader.read_bit().error(), BitReadError::kEndOfData);
  EXPECT_EQ(to_io_error(BitReadError::kEndOfData).kind(), marrowkit::IoErrorKind::kUnexpectedEof);
  EXPECT_EQ(to_io_error(BitReadError::kTooWide).kind(), marrowkit::IoErrorKind::kInvalidInput);
}

TEST(BitWriter, WritesWhatTheReaderReadsBack) {
  const std::vector<std::pair<std::uint32_t, unsigned>> fields = {
      {1, 1}, {0, 3}, {0x1F, 5}, {0xDEAD'BEEF, 32}, {0, 0}, {0x5A, 7}, {0xFFFF'FFFF, 32}, {3, 2}, {0x123, 12}};
  std::vector<std::uint8_t> bytes = {0x77};  // Kept: the writer appends.
  BitWriter writer(bytes);
  std::size_t bits = 0;
  for (const auto& [value, width] : fields) {
    // For width 5 the extra bits are 0xE000'0000, all above the field. Width 32 has no bits above
    // it, and shifting a 32-bit value by 32 is undefined.
    writer.write(value | (width < 32 ? 0xFF00'0000u << width : 0), width);  // High bits are ignored.
    bits += width;
  }
  EXPECT_EQ(writer.bits_written(), bits);
  writer.finish();
  // The widths add up to 94 bits, which round up to 12 bytes; the byte already there makes 13.
  ASSERT_EQ(bytes.size(), 1 + (bits + 7) / 8);
  EXPECT_EQ(bytes[0], 0x77);
  BitReader reader(std::span<const std::uint8_t>(bytes).subspan(1));
  for (const auto& [value, width] : fields) EXPECT_EQ(reader.read(width), value) << width;
  EXPECT_EQ(reader.read(static_cast<unsigned>(reader.bits_left())), 0u) << "padding bits are zero";
}

}  // namespace
}  // namespace sablewren

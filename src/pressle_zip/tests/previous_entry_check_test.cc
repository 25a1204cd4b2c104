#include "src/pressle_zip/previous_entry_check.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <string>
#include <vector>

#include "src/pressle_zip/tests/zip_test_support.h"

namespace marrowkit {
namespace {

using testing::Bytes;
using Size = PreviousZipFile::InflatedSize;

Bytes deflated(const Bytes& data) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
  out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

// The stored bytes of an entry of uncompressed data `data`, checked where
// they lie in a previous ZIP (behind a few other bytes).
std::optional<std::uint32_t> check(const Bytes& stored, PreviousZipFile file, Bytes* copied = nullptr) {
  Bytes zip;
  zip.reserve(7 + stored.size() + 5);
  zip.assign(7, 'z');
  zip.insert(zip.end(), stored.begin(), stored.end());
  zip.insert(zip.end(), 5, 'z');
  file.data_offset = 7;
  file.compressed_size = static_cast<std::uint32_t>(stored.size());
  const auto source = testing::previous_zip_of(zip);
  BufferedAsyncSpooledTempFile out(1 << 20);
  const auto checked = read_checked_entry(*source, file, out);
  EXPECT_TRUE(checked.has_value()) << checked.error().text();
  if (copied != nullptr) {
    EXPECT_TRUE(out.seek(SeekFrom::start(0)).has_value());
    copied->assign(stored.size(), 0);
    EXPECT_TRUE(out.read_exact(*copied).has_value());
  }
  return checked.value_or(std::nullopt);
}

TEST(PreviousEntryCheck, StoredBytesMustHaveTheirChecksum) {
  const Bytes data = testing::random_bytes(700000, 1);
  const PreviousZipFile file{.crc32 = testing::crc32_of(data), .uncompressed_size = 700000};
  Bytes copied;
  EXPECT_EQ(check(data, file, &copied), 700000u);
  EXPECT_EQ(copied, data);
  Bytes flipped = data;
  flipped[654321] ^= 0x10;
  EXPECT_EQ(check(flipped, file), std::nullopt);
  EXPECT_EQ(check({}, {.crc32 = 0}), 0u);
  EXPECT_EQ(check({}, {.crc32 = 1}), std::nullopt);
}

// A deflated entry is one Deflate stream that ends with its last stored
// byte and inflates to data of its checksum and of a size its records
// allow; the sizes a tuned obfuscated local header allows lie 1 to 8 below
// its own.
TEST(PreviousEntryCheck, DeflatedBytesMustInflateToTheirData) {
  // Four MiB of few distinct bytes: many windows of inflated data for
  // each piece read.
  Bytes data(std::size_t{4} << 20, 'a');
  for (std::size_t i = 0; i < data.size(); i += 4099) data[i] = 'b';
  const Bytes stream = deflated(data);
  ASSERT_LT(stream.size(), data.size() / 100);
  const std::uint32_t crc = testing::crc32_of(data);
  const auto size = static_cast<std::uint32_t>(data.size());
  const auto entry = [&](Size rule, std::uint32_t uncompressed, std::uint32_t local = 0) {
    return PreviousZipFile{.crc32 = crc,
                           .uncompressed_size = uncompressed,
                           .compressed = true,
                           .inflated_size = rule,
                           .local_uncompressed_size = local};
  };
  Bytes trailing = stream;
  trailing.push_back(0);
  const Bytes cut(stream.begin(), stream.end() - 1);
  Bytes flipped = stream;
  flipped[flipped.size() / 2] ^= 0x04;
  const Bytes other = deflated(testing::bytes_of("other data"));
  const Bytes noise = testing::random_bytes(3000, 2);
  struct Case {
    const char* name;
    const Bytes& stored;
    PreviousZipFile file;
    bool intact;
  };
  const Case cases[] = {
      {"as written", stream, entry(Size::kUncompressedSize, size), true},
      {"another size", stream, entry(Size::kUncompressedSize, size - 1), false},
      {"another checksum", other, entry(Size::kUncompressedSize, 10), false},
      {"a byte after the stream", trailing, entry(Size::kUncompressedSize, size), false},
      {"the last byte missing", cut, entry(Size::kUncompressedSize, size), false},
      {"a flipped bit", flipped, entry(Size::kUncompressedSize, size), false},
      {"no Deflate stream", noise, entry(Size::kUnknown, size), false},
      {"1 below a tuned local header", stream, entry(Size::kOneToEightBelowLocalSize, 0x1234, size + 1), true},
      {"8 below a tuned local header", stream, entry(Size::kOneToEightBelowLocalSize, 0x1234, size + 8), true},
      {"9 below a tuned local header", stream, entry(Size::kOneToEightBelowLocalSize, 0x1234, size + 9), false},
      {"the tuned local header's size", stream, entry(Size::kOneToEightBelowLocalSize, 0x1234, size), false},
      {"behind a blanked local header", stream, entry(Size::kUnknown, 0xFFFFFF7F), true},
  };
  for (const Case& c : cases) {
    Bytes copied;
    const auto checked = check(c.stored, c.file, &copied);
    EXPECT_EQ(checked, c.intact ? std::optional(size) : std::nullopt) << c.name;
    if (c.intact) {
      EXPECT_EQ(copied, c.stored) << c.name;
    }
  }
}

}  // namespace
}  // namespace marrowkit

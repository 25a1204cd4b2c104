#include "src/pressle_zip/tests/zip_test_support.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include "testing/command.h"

namespace marrowkit::testing {
namespace {

// Goes from the last byte down to the first, so the bytes 50 4B 05 06 read as 0x06054B50.
std::uint64_t le(const Bytes& bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes.at(at + i);
  return value;
}

}  // namespace

Bytes random_bytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  Bytes bytes(size);
  // Keeps the low byte of each 64-bit draw. The standard fixes this generator's sequence, so a
  // seed gives the same bytes with any library.
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

Bytes letter_noise(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  Bytes bytes(size);
  // Letters a to p carry 4 random bits per byte; 16 divides 2^64, so the remainder favours no
  // letter.
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>('a' + generator() % 16);
  return bytes;
}

std::uint32_t crc32_of(const Bytes& data) {
  return static_cast<std::uint32_t>(libdeflate_crc32(0, data.data(), data.size()));
}

Bytes inflate(std::span<const std::uint8_t> compressed, std::size_t size) {
  Bytes out(size);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  // With no pointer for the actual size, libdeflate reports success only if the data fills `out`
  // exactly; shorter output fails too.
  const auto result = libdeflate_deflate_decompress(decompressor, compressed.data(), compressed.size(), out.data(),
                                                    out.size(), nullptr);
  libdeflate_free_decompressor(decompressor);
  EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
  return out;
}

std::string size_and_crc(const Bytes& data) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", crc32_of(data));
  return std::to_string(data.size()) + " " + crc;
}

std::optional<std::map<std::string, std::string>> java_read_entries(const std::filesystem::path& zip) {
  const std::string java = MARROWKIT_JAVA;
  if (java.empty()) return std::nullopt;
  const CommandResult result = run_command(shell_quote(java) + " -cp " + shell_quote(MARROWKIT_JAVA_CLASSES_DIR) +
                                           " PressleZipEntryReader " + shell_quote(zip.string()));
  EXPECT_EQ(result.exit_status, 0) << result.output;
  // Lines: hex of the UTF-8 name, size, CRC-32.
  std::map<std::string, std::string> entries;
  std::istringstream lines(result.output);
  std::string hex_name, size, crc;
  // Hex keeps a name with spaces as one token, so splitting on whitespace is enough.
  while (lines >> hex_name >> size >> crc) {
    std::string name;
    for (std::size_t i = 0; i + 1 < hex_name.size(); i += 2) {
      name.push_back(static_cast<char>(std::stoi(hex_name.substr(i, 2), nullptr, 16)));
    }
    // A repeated name keeps the last line's value, so the map can hold fewer entries than the
    // archive.
    entries[name] = size + " " + crc;
  }
  return entries;
}

ArchiveLayout read_layout(const Bytes& zip) {
  ArchiveLayout layout;
  if (zip.size() < 22) {
    ADD_FAILURE() << "archive shorter than an end record";
    return layout;
  }
  // The end record, followed by as many bytes of comment as it says.
  std::size_t end = zip.size() - 22;
  while (end > 0 && !(le(zip, end, 4) == 0x06054B50u && end + 22 + le(zip, end + 20, 2) == zip.size())) --end;
  EXPECT_EQ(le(zip, end, 4), 0x06054B50u);
  layout.comment.assign(zip.begin() + static_cast<std::ptrdiff_t>(end + 22), zip.end());
  layout.end_record_total_entries = static_cast<std::uint16_t>(le(zip, end + 10, 2));
  std::uint64_t directory = le(zip, end + 16, 4);
  std::uint64_t count = layout.end_record_total_entries;
  if (end >= 20 && le(zip, end - 20, 4) == 0x07064B50u) {
    layout.has_zip64_records = true;
    const std::uint64_t record = le(zip, end - 20 + 8, 8);
    EXPECT_EQ(le(zip, record, 4), 0x06064B50u);
    count = le(zip, record + 32, 8);
    directory = le(zip, record + 48, 8);
  }
  std::size_t at = directory;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (le(zip, at, 4) != 0x02014B50u) {
      ADD_FAILURE() << "central directory header " << i << " missing";
      return layout;
    }
    CentralEntry entry{};
    entry.version_needed = static_cast<std::uint16_t>(le(zip, at + 6, 2));
    entry.flags = static_cast<std::uint16_t>(le(zip, at + 8, 2));
    entry.method = static_cast<std::uint16_t>(le(zip, at + 10, 2));
    entry.date_field = static_cast<std::uint32_t>(le(zip, at + 12, 4));
    entry.crc32 = static_cast<std::uint32_t>(le(zip, at + 16, 4));
    entry.compressed_size = static_cast<std::uint32_t>(le(zip, at + 20, 4));
    entry.uncompressed_size = static_cast<std::uint32_t>(le(zip, at + 24, 4));
    const std::size_t name_length = le(zip, at + 28, 2);
    const std::size_t extra_length = le(zip, at + 30, 2);
    entry.local_header_offset = le(zip, at + 42, 4);
    const auto name_at = zip.begin() + static_cast<std::ptrdiff_t>(at + 46);
    entry.name.assign(name_at, name_at + static_cast<std::ptrdiff_t>(name_length));
    if (extra_length == 12) entry.local_header_offset = le(zip, at + 46 + name_length + 4, 8);
    layout.entries.push_back(entry);
    at += 46 + name_length + extra_length;
  }
  for (std::size_t local = 0; local + 30 <= zip.size() && le(zip, local, 4) == 0x04034B50u;) {
    ++layout.local_headers;
    local += 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2) + le(zip, local + 18, 4);
  }
  return layout;
}

namespace {

class MemorySource : public PreviousZipSource {
 public:
  explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}

  std::expected<std::uint64_t, IoError> size() override {
    return bytes_.size();
  }

  std::expected<std::size_t, IoError> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // The check also keeps the subtraction below from wrapping. Near the end the read is short: 4
    // bytes asked at offset 8 of 10 gives 2.
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  Bytes bytes_;
};

}  // namespace

std::unique_ptr<PreviousZipSource> previous_zip_of(Bytes bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

}  // namespace marrowkit::testing

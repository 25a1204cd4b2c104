// Helpers of the ZIP writer's tests: test data, the Java checker of the
// entries, and a reader of the central directory that the tests look at.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_TESTS_ZIP_TEST_SUPPORT_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_TESTS_ZIP_TEST_SUPPORT_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/pressle_zip/previous_zip_source.h"
#include "testing/files.h"

namespace marrowkit::testing {

// Deterministic pseudo-random bytes (incompressible).
Bytes random_bytes(std::size_t size, std::uint64_t seed);
// Deterministic random letters of a 16-letter alphabet: compressible to
// about half, and quick for Zopfli (no long repeats).
Bytes letter_noise(std::size_t size, std::uint64_t seed);
std::uint32_t crc32_of(const Bytes& data);
// The `size` bytes that raw Deflate data `compressed` stands for; fails the
// calling test when it does not decompress to exactly that many.
Bytes inflate(std::span<const std::uint8_t> compressed, std::size_t size);

// What java.util.zip.ZipFile reads from `zip`: entry name -> "size crc32"
// (the CRC-32 that Java computed over the bytes it read). nullopt when no
// Java runtime was found at build time.
std::optional<std::map<std::string, std::string>> java_read_entries(const std::filesystem::path& zip);
// The same form, computed from the data a test stored.
std::string size_and_crc(const Bytes& data);

// A previous ZIP held in memory.
std::unique_ptr<PreviousZipSource> previous_zip_of(Bytes bytes);

// One central directory header as found in an archive.
struct CentralEntry {
  std::string name;
  std::uint16_t version_needed;
  std::uint16_t flags;
  std::uint16_t method;
  std::uint32_t date_field;
  std::uint32_t crc32;
  std::uint32_t compressed_size;
  std::uint32_t uncompressed_size;
  std::uint64_t local_header_offset;
};
struct ArchiveLayout {
  bool has_zip64_records = false;
  std::uint16_t end_record_total_entries = 0;
  std::vector<CentralEntry> entries;
  // Local headers found walking from the start until the central directory.
  std::size_t local_headers = 0;
  // The archive comment.
  Bytes comment;
};
// Reads a ZIP written by our writer (no prefix); fails the calling test on
// anything unexpected.
ArchiveLayout read_layout(const Bytes& zip);

}  // namespace marrowkit::testing

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_TESTS_ZIP_TEST_SUPPORT_H_

// Helpers of the ZIP writer's tests: a scratch directory that also serves
// as TMPDIR, in-memory pack-file streams, test data, external checkers,
// and a reader of the central directory that the tests look at.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_TESTS_ZIP_TEST_SUPPORT_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_TESTS_ZIP_TEST_SUPPORT_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/pack_file/pack_file.h"

namespace marrowkit::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory, removed with everything in it on destruction. With
// `as_tmpdir`, TMPDIR points at it meanwhile.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(bool as_tmpdir = false);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The names of the directory's entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
  std::optional<std::string> previous_tmpdir_;
  bool as_tmpdir_;
};

// A stream that yields the given items in order.
class ItemStream : public PackFileStream {
 public:
  explicit ItemStream(std::vector<PackFileItem> items) : items_(std::move(items)) {}
  std::optional<PackFileItem> next() override;

 private:
  std::vector<PackFileItem> items_;
  std::size_t next_ = 0;
};

// A stream of `data` in chunks of at most `chunk_size` bytes.
ItemStream chunked_stream(const Bytes& data, std::size_t chunk_size = 100'000);

Bytes bytes_of(std::string_view text);
// Deterministic pseudo-random bytes (incompressible).
Bytes random_bytes(std::size_t size, std::uint64_t seed);
// Deterministic random letters of a 16-letter alphabet: compressible to
// about half, and quick for Zopfli (no long repeats).
Bytes letter_noise(std::size_t size, std::uint64_t seed);
Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& data);
std::uint32_t crc32_of(const Bytes& data);

// Runs a shell command; its exit status and standard output.
struct CommandResult {
  int exit_status;
  std::string output;
};
CommandResult run_command(const std::string& command);
std::string shell_quote(const std::string& text);

// What java.util.zip.ZipFile reads from `zip`: entry name -> "size crc32"
// (the CRC-32 that Java computed over the bytes it read). nullopt when no
// Java runtime was found at build time.
std::optional<std::map<std::string, std::string>> java_read_entries(const std::filesystem::path& zip);
// The same form, computed from the data a test stored.
std::string size_and_crc(const Bytes& data);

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
};
// Reads a ZIP written by our writer (no prefix, no comment); fails the
// calling test on anything unexpected.
ArchiveLayout read_layout(const Bytes& zip);

}  // namespace marrowkit::testing

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_TESTS_ZIP_TEST_SUPPORT_H_

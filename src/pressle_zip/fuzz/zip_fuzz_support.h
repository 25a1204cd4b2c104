// What the ZIP fuzz targets and their seed writer share: one date cipher
// (the seeds' processing times must decrypt under the targets' key), the
// writer's file calls without the costly syncs, entry data and previous
// ZIPs held in memory, and the check that a ZIP written by copying every
// entry of another holds the same entries.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_FUZZ_ZIP_FUZZ_SUPPORT_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_FUZZ_ZIP_FUZZ_SUPPORT_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/pressle_zip/chunk_source.h"
#include "src/pressle_zip/pressle_zip.h"
#include "src/pressle_zip/previous_zip_reader.h"
#include "src/pressle_zip/previous_zip_source.h"
#include "src/pressle_zip/system_time_sanitizer.h"

namespace marrowkit::fuzz {

inline const SystemTimeSanitizer& zip_date_cipher() {
  static const SystemTimeSanitizer cipher((Uint128{0x5EED5EED0F0F0F0Full} << 64) | 0x0123456789ABCDEFull);
  return cipher;
}

// The system's calls, with fsync a no-op: durability is not under test.
inline OutputFileCalls unsynced_calls() {
  OutputFileCalls calls = OutputFileCalls::system();
  calls.fsync = [](int) { return 0; };
  return calls;
}

// The data of one entry in the given chunks, then the end.
class ChunksInMemory final : public ChunkSource {
 public:
  explicit ChunksInMemory(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}
  std::optional<std::span<const std::uint8_t>> next() override {
    if (next_ == chunks_.size()) return std::nullopt;
    return as_bytes(chunks_[next_++]);
  }

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
};

// A previous ZIP held in memory.
class PreviousZipInMemory final : public PreviousZipSource {
 public:
  explicit PreviousZipInMemory(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  std::expected<std::uint64_t, IoError> size() override {
    return bytes_.size();
  }
  std::expected<std::size_t, IoError> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How a ZIP written with `settings` is read back.
inline PreviousZipReadSettings read_settings_of(const PressleZipSettings& settings) {
  return {.enable_obfuscation = settings.enable_obfuscation,
          .zip_prefix = settings.enable_obfuscation && settings.size_increasing_obfuscation};
}

inline std::expected<PreviousZipContents, PreviousZipParseError> read_zip(std::span<const std::uint8_t> zip,
                                                                          PreviousZipReadSettings settings) {
  PreviousZipInMemory source(zip);
  return read_previous_zip(source, settings, zip_date_cipher);
}

inline std::span<const std::uint8_t> stored_bytes(std::span<const std::uint8_t> zip, const PreviousZipFile& file) {
  return zip.subspan(static_cast<std::size_t>(file.data_offset), file.compressed_size);
}

// Whether `b` (read from `b_zip`) holds the entries of `a` (read from
// `a_zip`): the same names, processing times, checksums, sizes, methods
// and stored bytes, wherever they lie. Obfuscation bends the uncompressed
// size of every compressed entry, and each local header anew, so with
// `obfuscated` the uncompressed size and what the local header tells of it
// are not compared.
inline bool same_entries(const PreviousZipIndex& a, std::span<const std::uint8_t> a_zip, const PreviousZipIndex& b,
                         std::span<const std::uint8_t> b_zip, bool obfuscated) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, file] : a) {
    const auto found = b.find(name);
    if (found == b.end()) return false;
    PreviousZipFile moved = file;
    moved.data_offset = found->second.data_offset;
    if (obfuscated) {
      if (file.compressed) moved.uncompressed_size = found->second.uncompressed_size;
      moved.inflated_size = found->second.inflated_size;
      moved.local_uncompressed_size = found->second.local_uncompressed_size;
    }
    if (moved != found->second) return false;
    if (!std::ranges::equal(stored_bytes(a_zip, file), stored_bytes(b_zip, found->second))) return false;
  }
  return true;
}

// A ZIP written with `settings` that copies every entry of `previous`
// (whose index, read under the same settings, is `index`, and whose
// fingerprint is that of `settings`), as a run that finds nothing changed
// does. Checks that every step succeeds, but for
// entries whose stored bytes do not check out: those are not copied, and
// are taken out of `index`, which then names what the copy holds.
inline std::vector<std::uint8_t> copy_every_entry(std::span<const std::uint8_t> previous, PreviousZipIndex& index,
                                                  const PressleZipSettings& settings) {
  auto zip = PressleZip::create(settings, std::make_unique<PreviousZipInMemory>(previous), &zip_date_cipher());
  check(zip.has_value(), "a ZIP that reads can be the previous ZIP");
  check((*zip)->previous_file_count() == index.size(), "the writer reads the same previous entries");
  for (auto entry = index.begin(); entry != index.end();) {
    check((*zip)->previous_file_pressle_time(entry->first) == entry->second.pressle_time,
          "the writer knows each entry's time");
    const auto copied = (*zip)->add_previous_file(entry->first);
    if (copied) {
      ++entry;
      continue;
    }
    check(copied.error().variant() == PressleZipError::Variant::kDamagedPreviousFile,
          "every previous entry can be copied unless it is damaged");
    entry = index.erase(entry);
  }
  const std::filesystem::path output = scratch_directory() / "copy.zip";
  check((*zip)->finish(output, unsynced_calls()).has_value(), "the copy can be finished");
  return file_bytes(output);
}
}  // namespace marrowkit::fuzz

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_FUZZ_ZIP_FUZZ_SUPPORT_H_

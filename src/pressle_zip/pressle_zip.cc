#include "src/pressle_zip/pressle_zip.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/pressle_zip/buffered_async_spooled_temp_file.h"
#include "src/pressle_zip/entry_size.h"
#include "src/pressle_zip/previous_entry_check.h"
#include "src/pressle_zip/zopfli_raw_deflater.h"
#include "src/util/internal_error.h"
#include "src/util/system_time.h"

namespace marrowkit {
namespace {

constexpr std::size_t kCopyBufferSize = 1 << 16;
constexpr std::size_t kOutputCopyBufferSize = 1 << 20;

// The true values of an entry, saved before its local header is altered. The offset counts from
// the start of the ZIP buffer, prefix included; the lowering by the prefix size happens when the
// central directory is written.
struct CentralDirectoryEntry {
  std::uint64_t local_header_offset;
  std::uint32_t date_field;
  std::uint32_t crc32;
  std::uint32_t compressed_size;
  std::uint32_t uncompressed_size;
  bool compressed;
};

// Where a written local header is: its offset and its length as written,
// so offset + length is the position of its stored data.
struct LocalHeaderPlace {
  std::uint64_t offset;
  std::uint64_t length;
};

// Puts the CRC-32 in the high half and the size in the low half: 0x11223344 and 16 give
// 0x1122334400000010. Equal keys only mark candidates, so append_entry still compares the bytes.
std::uint64_t deduplication_key(std::uint32_t crc32, std::uint32_t compressed_size) {
  return (static_cast<std::uint64_t>(crc32) << 32) | compressed_size;
}

}  // namespace

struct PressleZip::Archive {
  explicit Archive(std::uint64_t limit) : zip_buffer(limit) {}

  BufferedAsyncSpooledTempFile zip_buffer;
  // Iterated in no defined order when the central directory is written.
  std::unordered_map<std::string, CentralDirectoryEntry> central_directory;
  // (CRC-32, compressed size) -> the local headers written with that key,
  // in order of writing.
  std::unordered_map<std::uint64_t, std::vector<LocalHeaderPlace>> deduplication;
  // Scratch space for comparing and copying, used under the lock only.
  std::vector<std::uint8_t> buffer_a = std::vector<std::uint8_t>(kCopyBufferSize);
  std::vector<std::uint8_t> buffer_b = std::vector<std::uint8_t>(kCopyBufferSize);
};

namespace {

// Whether the `size` bytes at `position` of the ZIP buffer equal `data`.
std::expected<bool, IoError> same_stored_bytes(BufferedAsyncSpooledTempFile& zip, std::uint64_t position,
                                               StoredData& data, std::uint64_t size, std::span<std::uint8_t> zip_bytes,
                                               std::span<std::uint8_t> data_bytes) {
  // Both read positions move, so the caller has to seek the ZIP buffer back to its end before
  // writing again. A size of 0 compares equal without any read.
  if (auto moved = zip.seek(SeekFrom::start(position)); !moved) return std::unexpected(std::move(moved.error()));
  if (auto rewound = data.rewind(); !rewound) return std::unexpected(std::move(rewound.error()));
  while (size > 0) {
    // The piece size follows zip_bytes, so data_bytes must be at least as long. With 65536-byte
    // buffers, 150000 bytes are compared as 65536, 65536 and 18928.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, zip_bytes.size()));
    if (auto read = zip.read_exact(zip_bytes.first(n)); !read) return std::unexpected(std::move(read.error()));
    if (auto read = data.read_exact(data_bytes.first(n)); !read) return std::unexpected(std::move(read.error()));
    if (std::memcmp(zip_bytes.data(), data_bytes.data(), n) != 0) return false;
    size -= n;
  }
  return true;
}

// The index of the previous ZIP, when its entries were made as this run
// makes them: the fingerprint of the options it was made with is this
// run's. A ZIP whose entries hold no processing time gives no copies in
// any case, and is no reason to tell about. Kept out of line: inlined into
// its caller, g++ 12 warns wrongly about the destruction of the reader's
// result.
[[gnu::noinline]] std::expected<PreviousZipIndex, PressleZipError> read_previous_index(
    PreviousZipSource& previous_zip, const ObfuscationEngine& obfuscation, const SystemTimeSanitizer* date_cipher,
    const OptionsFingerprint& fingerprint) {
  auto read = read_previous_zip(
      previous_zip, {.enable_obfuscation = obfuscation.enabled(), .zip_prefix = obfuscation.writes_prefix()},
      [date_cipher]() -> const SystemTimeSanitizer& {
        return date_cipher != nullptr ? *date_cipher : SystemTimeSanitizer::process();
      });
  if (!read) return std::unexpected(PressleZipError::previous_zip_parse(read.error().text()));
  if (read->options_fingerprint != fingerprint) {
    if (read->options_fingerprint) return std::unexpected(PressleZipError::previous_zip_made_otherwise());
    if (std::ranges::any_of(read->index, [](const auto& entry) { return entry.second.pressle_time.has_value(); })) {
      return std::unexpected(PressleZipError::previous_zip_without_fingerprint());
    }
  }
  return std::move(read->index);
}

// Call this only with a failed result, since error() requires that no value is present. The
// template lets results of different value types share the conversion.
template <typename T>
std::unexpected<PressleZipError> io_failure(const std::expected<T, IoError>& result) {
  return std::unexpected(PressleZipError::io(result.error()));
}

}  // namespace

PressleZip::PressleZip(const PressleZipSettings& settings, std::unique_ptr<Archive> archive,
                       std::unique_ptr<PreviousZipSource> previous_zip, PreviousZipIndex previous_index,
                       const SystemTimeSanitizer* date_cipher)
    : settings_(settings),
      iteration_model_(settings.zopfli_iterations),
      obfuscation_(ObfuscationEngine::from_settings(settings)),
      previous_index_(std::move(previous_index)),
      previous_zip_(std::move(previous_zip)),
      date_cipher_(date_cipher),
      archive_(std::move(archive)) {}

// Defined here because destroying the unique_ptr needs the complete Archive type, which only this
// source file has.
PressleZip::~PressleZip() = default;

std::expected<std::unique_ptr<PressleZip>, PressleZipError> PressleZip::create(
    const PressleZipSettings& settings, std::unique_ptr<PreviousZipSource> previous_zip,
    const SystemTimeSanitizer* date_cipher) {
  const ObfuscationEngine obfuscation = ObfuscationEngine::from_settings(settings);
  PreviousZipIndex previous_index;
  if (previous_zip) {
    auto read = read_previous_index(*previous_zip, obfuscation, date_cipher, settings.options_fingerprint);
    if (!read) return std::unexpected(std::move(read.error()));
    previous_index = std::move(*read);
  }
  auto archive = std::make_unique<Archive>(settings.spool_buffers_size);
  if (const auto prefix = obfuscation.zip_prefix(previous_index.size() ^ settings.spool_buffers_size)) {
    if (auto written = archive->zip_buffer.write_all(*prefix); !written) return io_failure(written);
  }
  return std::unique_ptr<PressleZip>(
      new PressleZip(settings, std::move(archive), std::move(previous_zip), std::move(previous_index), date_cipher));
}

// A null pointer selects the process-wide sanitizer. Any other one is used through a raw pointer
// and must outlive this object.
const SystemTimeSanitizer& PressleZip::date_cipher() const {
  return date_cipher_ != nullptr ? *date_cipher_ : SystemTimeSanitizer::process();
}

// Without a time the entry gets the fixed field. With one, the CRC-32 also goes into the
// conversion, so the checksum must be final before this is called.
std::expected<std::uint32_t, PressleZipError> PressleZip::entry_date_field(std::optional<std::int64_t> pressle_time,
                                                                           std::uint32_t crc32) const {
  if (!pressle_time) return kFixedDateField;
  const auto field = date_cipher().sanitize(*pressle_time, crc32);
  if (!field) {
    return std::unexpected(
        PressleZipError::system_time_sanitization(system_time_sanitization_error_text(field.error())));
  }
  return *field;
}

void PressleZip::alter_local_file_header(LocalFileHeader& header) const {
  obfuscation_.obfuscate_local_file_header(header);
}
void PressleZip::alter_central_directory_header(CentralDirectoryHeader& header) const {
  obfuscation_.obfuscate_central_directory_header(header);
}
void PressleZip::alter_end_of_central_directory(EndOfCentralDirectory& end) const {
  obfuscation_.obfuscate_end_of_central_directory(end);
}

std::optional<SystemTime> PressleZip::previous_file_pressle_time(std::string_view path) const {
  // No method here changes the index after construction, so the lookup takes no lock.
  const auto found = previous_index_.find(std::string(path));
  if (found == previous_index_.end()) return std::nullopt;
  return found->second.pressle_time;
}

std::expected<void, PressleZipError> PressleZip::add_previous_file(std::string_view path) {
  const auto found = previous_index_.find(std::string(path));
  if (found == previous_index_.end()) return std::unexpected(PressleZipError::no_such_previous_file(path));
  const PreviousZipFile& file = found->second;
  if (!previous_zip_) internal_error("previous ZIP index without its file");
  // The same time under the same CRC-32 and key: the same date field.
  auto date_field = entry_date_field(file.pressle_time, file.crc32);
  if (!date_field) return std::unexpected(std::move(date_field.error()));

  auto stored = BufferedAsyncSpooledTempFile::with_capacity(settings_.spool_buffers_size / 2, file.compressed_size);
  const auto checked = read_checked_entry(*previous_zip_, file, stored);
  if (!checked) return io_failure(checked);
  if (!*checked) return std::unexpected(PressleZipError::damaged_previous_file(path));
  LocalFileHeader header{
      .name = std::string(path),
      .date_field = *date_field,
      .crc32 = file.crc32,
      .compressed_size = file.compressed_size,
      // The true size, also where the previous records bent it.
      .uncompressed_size = **checked,
      .compressed = file.compressed,
      .zero_version_needed = false,
  };
  SpooledStoredData data(stored);

  std::lock_guard lock(mutex_);
  if (!archive_) internal_error("PressleZip used after finish");
  return append_entry(*archive_, std::move(header), data);
}

std::expected<void, PressleZipError> PressleZip::add_file(std::string_view path, ChunkSource& data,
                                                          bool skip_compression, std::uint64_t size_hint) {
  // The name length field of a ZIP header has 16 bits, so a longer name could not be represented.
  if (path.size() > 0xFFFF) internal_error("ZIP entry name longer than 65535 bytes");
  std::optional<std::int64_t> pressle_time;
  if (settings_.store_pressle_time) pressle_time = system_time_now();

  // The raw and the deflated data exist side by side during compression, so each gets half of the
  // configured size as its limit.
  const std::uint64_t entry_limit = settings_.spool_buffers_size / 2;
  auto raw = BufferedAsyncSpooledTempFile::with_capacity(entry_limit, size_hint);
  std::uint32_t crc32 = 0;
  std::uint32_t size = 0;
  while (const std::optional<std::span<const std::uint8_t>> chunk = data.next()) {
    const std::span<const std::uint8_t> bytes = *chunk;
    // The size is checked before the chunk is written, so an entry that grows too large fails
    // without spooling the excess chunk.
    if (auto grown = add_chunk_to_entry_size(size, bytes.size()); !grown) return std::unexpected(grown.error());
    if (auto written = raw.write_all(bytes); !written) return io_failure(written);
    // An empty chunk may have no buffer, and libdeflate_crc32 answers a null
    // buffer with the initial value 0, dropping the running checksum.
    if (!bytes.empty()) crc32 = static_cast<std::uint32_t>(libdeflate_crc32(crc32, bytes.data(), bytes.size()));
  }

  BufferedAsyncSpooledTempFile* stored = &raw;
  std::optional<BufferedAsyncSpooledTempFile> deflated;
  std::uint32_t compressed_size = size;
  // Empty data is stored as it is, as are entries for which compression is skipped or set to zero
  // iterations.
  if (!skip_compression && settings_.zopfli_iterations != 0 && size != 0) {
    if (auto rewound = raw.seek(SeekFrom::start(0)); !rewound) return io_failure(rewound);
    deflated.emplace(entry_limit);
    // The last argument caps the output at the raw size. A result without a value means that
    // deflating gained nothing, and the raw data is stored instead.
    auto result = zopfli_raw_deflate(raw, size, iteration_model_.iterations(size), *deflated, size);
    if (!result) return io_failure(result);
    if (result->has_value()) {
      // Strictly smaller than `size`, so it fits 32 bits.
      compressed_size = static_cast<std::uint32_t>(**result);
      stored = &*deflated;
      // Replaces only the content; the object stays in place, so comparing stored with &raw below
      // still tells whether the entry is deflated.
      raw = BufferedAsyncSpooledTempFile(0);  // releases the raw data now
    } else {
      deflated.reset();
    }
  }

  auto date_field = entry_date_field(pressle_time, crc32);
  if (!date_field) return std::unexpected(std::move(date_field.error()));
  LocalFileHeader header{
      .name = std::string(path),
      .date_field = *date_field,
      .crc32 = crc32,
      .compressed_size = compressed_size,
      .uncompressed_size = size,
      .compressed = stored != &raw,
      .zero_version_needed = false,
  };
  SpooledStoredData stored_data(*stored);

  // Taken only now, so that reading, checksumming and compressing can run in several threads at
  // once while the appends happen one at a time.
  std::lock_guard lock(mutex_);
  if (!archive_) internal_error("PressleZip used after finish");
  return append_entry(*archive_, std::move(header), stored_data);
}

// The caller holds mutex_. The header must arrive with true values, because its CRC-32 and
// compressed size drive the deduplication and the size also sets how many bytes are copied.
std::expected<void, PressleZipError> PressleZip::append_entry(Archive& archive, LocalFileHeader header,
                                                              StoredData& data) {
  // Tested before anything is written, so a duplicate path leaves the buffer and the tables as
  // they were.
  if (archive.central_directory.contains(header.name))
    return std::unexpected(PressleZipError::duplicate_path(header.name));
  BufferedAsyncSpooledTempFile& zip = archive.zip_buffer;
  const CentralDirectoryEntry entry{
      .local_header_offset = 0,
      .date_field = header.date_field,
      .crc32 = header.crc32,
      .compressed_size = header.compressed_size,
      .uncompressed_size = header.uncompressed_size,
      .compressed = header.compressed,
  };
  auto end = zip.seek(SeekFrom::end(0));
  if (!end) return io_failure(end);

  std::vector<LocalHeaderPlace>* same_key = nullptr;
  if (settings_.enable_deduplication) {
    // Creates an empty list for a new key. The pointer stays valid until the push_back below, as
    // no other key is inserted in between.
    same_key = &archive.deduplication[deduplication_key(header.crc32, header.compressed_size)];
    for (const LocalHeaderPlace& place : *same_key) {
      // The stored data begins right after the header: one at offset 100 with a length of 40 has
      // its data at 140.
      auto same = same_stored_bytes(zip, place.offset + place.length, data, header.compressed_size, archive.buffer_a,
                                    archive.buffer_b);
      if (!same) return io_failure(same);
      if (*same) {
        // Nothing is written for shared data: the new name points to the earlier local header,
        // whose own name may differ. Date, sizes and method in the central directory still come
        // from this entry.
        CentralDirectoryEntry shared = entry;
        shared.local_header_offset = place.offset;
        archive.central_directory.emplace(std::move(header.name), shared);
        if (auto back = zip.seek(SeekFrom::start(*end)); !back) return io_failure(back);
        return {};
      }
    }
    if (!same_key->empty()) {
      // The comparisons left the position inside earlier entries; writing the header from there
      // would overwrite their data.
      if (auto back = zip.seek(SeekFrom::start(*end)); !back) return io_failure(back);
    }
  }

  CentralDirectoryEntry placed = entry;
  placed.local_header_offset = *end;
  // The name is copied, not moved, and recorded before the alteration below, which may clear or
  // rewrite it in the header.
  archive.central_directory.emplace(header.name, placed);
  // Obfuscation may bend the header's sizes; the data copied is the true size.
  const std::uint64_t stored_size = entry.compressed_size;
  alter_local_file_header(header);
  // The length is taken after the alteration because that may shorten the name: clearing "a.txt"
  // makes the header 5 bytes shorter, and an earlier length would point 5 bytes too far into the
  // data.
  if (same_key != nullptr) same_key->push_back({.offset = *end, .length = header.length()});

  if (auto written = header.write(zip); !written) return io_failure(written);
  // Comparing or compressing may have left the data partly read, so the copy starts from its first
  // byte again.
  if (auto rewound = data.rewind(); !rewound) return io_failure(rewound);
  for (std::uint64_t left = stored_size; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, archive.buffer_a.size()));
    const std::span<std::uint8_t> piece = std::span(archive.buffer_a).first(n);
    if (auto read = data.read_exact(piece); !read) return io_failure(read);
    if (auto written = zip.write_all(piece); !written) return io_failure(written);
    left -= n;
  }
  return {};
}

std::expected<void, PressleZipError> PressleZip::finish(const std::filesystem::path& output_file_path,
                                                        OutputFileCalls calls) {
  std::unique_ptr<Archive> archive;
  {
    std::lock_guard lock(mutex_);
    archive = std::move(archive_);
  }
  if (!archive) internal_error("PressleZip finished twice");
  BufferedAsyncSpooledTempFile& zip = archive->zip_buffer;

  auto start = zip.seek(SeekFrom::end(0));
  if (!start) return io_failure(start);
  for (const auto& [name, entry] : archive->central_directory) {
    CentralDirectoryHeader header{
        .local_header_offset = entry.local_header_offset,
        .name = name,
        .date_field = entry.date_field,
        .crc32 = entry.crc32,
        .compressed_size = entry.compressed_size,
        .uncompressed_size = entry.uncompressed_size,
        .disk_number_start = 0,
        .compressed = entry.compressed,
        .spoof_version_made_by = false,
    };
    alter_central_directory_header(header);
    if (auto written = header.write(zip); !written) return io_failure(written);
  }
  auto end = zip.seek(SeekFrom::end(0));
  if (!end) return io_failure(end);
  const std::uint64_t entries = archive->central_directory.size();
  EndOfCentralDirectory end_records{
      .entries_on_this_disk = entries,
      .total_entries = entries,
      .central_directory_size = *end - *start,
      .central_directory_offset = *start,
      .zip64_end_record_offset = *end,
  };
  alter_end_of_central_directory(end_records);
  // What a later run checks before it copies entries that hold processing times.
  const auto comment = fingerprint_text(settings_.options_fingerprint);
  if (settings_.store_pressle_time) end_records.comment = comment;
  if (auto written = end_records.write(zip); !written) return io_failure(written);

  if (auto rewound = zip.seek(SeekFrom::start(0)); !rewound) return io_failure(rewound);
  auto output = OutputFileReplacement::create(output_file_path, std::move(calls));
  if (!output) return io_failure(output);
  std::vector<std::uint8_t> buffer(kOutputCopyBufferSize);
  for (;;) {
    auto got = zip.read(buffer);
    if (!got) return io_failure(got);
    if (*got == 0) break;
    if (auto written = output->write_all(std::span(buffer).first(*got)); !written) return io_failure(written);
  }
  if (auto committed = output->commit(); !committed) return io_failure(committed);
  return {};
}

}  // namespace marrowkit

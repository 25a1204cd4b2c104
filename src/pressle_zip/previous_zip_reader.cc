#include "src/pressle_zip/previous_zip_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "src/pressle_zip/obfuscation_engine.h"
#include "src/pressle_zip/zip_file_record.h"
#include "src/pressle_zip/zip_format.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

IoError bad_seek() {
  return IoError::custom(IoErrorKind::kInvalidInput, "invalid seek to a negative or overflowing position");
}

// A position in the source with an 8192-byte read buffer that every seek
// empties.
class Cursor {
 public:
  // Keeps a reference, so the source must outlive the cursor. The size only limits how much fill()
  // asks for.
  Cursor(PreviousZipSource& source, std::uint64_t size) : source_(source), size_(size) {}

  std::uint64_t position() const {
    return position_;
  }

  // Accepts a position past the end; the next read is what fails there.
  void seek(std::uint64_t position) {
    position_ = position;
    buffered_ = 0;
    consumed_ = 0;
  }

  // Fills all of `out` or fails, possibly with part of it already consumed. With 3 bytes buffered
  // and 8 wanted, it copies 3, refills and copies 5. An empty `out` succeeds without touching the
  // source.
  std::expected<void, IoError> read_exact(std::span<std::uint8_t> out) {
    while (!out.empty()) {
      if (consumed_ == buffered_) {
        // The buffer is drained at this point, so position_ is exactly the next source byte to
        // read, and the buffer stays drained for the next call.
        if (out.size() >= buffer_.size()) {  // large reads bypass the buffer
          if (auto read = read_exact_at(source_, position_, out); !read) return read;
          position_ += out.size();
          return {};
        }
        if (auto filled = fill(); !filled) return filled;
      }
      const std::size_t n = std::min(out.size(), buffered_ - consumed_);
      std::memcpy(out.data(), buffer_.data() + consumed_, n);
      consumed_ += n;
      position_ += n;
      out = out.subspan(n);
    }
    return {};
  }

 private:
  std::expected<void, IoError> fill() {
    buffered_ = 0;
    consumed_ = 0;
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(buffer_.size(), size_ > position_ ? size_ - position_ : buffer_.size()));
    const auto n = source_.read_at(position_, std::span(buffer_).first(wanted));
    if (!n) return std::unexpected(n.error());
    // A short read is fine, since read_exact refills as needed, but zero bytes would make its loop
    // spin forever.
    if (*n == 0) return std::unexpected(IoError::custom(IoErrorKind::kUnexpectedEof, "failed to fill whole buffer"));
    buffered_ = *n;
    return {};
  }

  PreviousZipSource& source_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  // Left uninitialised; only the bytes below buffered_ hold data, and the one at consumed_
  // corresponds to position_.
  std::array<std::uint8_t, 8192> buffer_;
  std::size_t buffered_ = 0;
  std::size_t consumed_ = 0;
};

using Error = PreviousZipParseError;

// Turns an archive offset into a file position, refusing a sum that would wrap round to a low,
// plausible-looking position.
std::expected<std::uint64_t, Error> plus_prefix(std::uint64_t offset, std::uint64_t prefix) {
  if (offset > UINT64_MAX - prefix) return std::unexpected(Error::io(bad_seek()));
  return offset + prefix;
}

constexpr std::size_t kZip64RecordsSize = kZip64EndRecordSize + kZip64LocatorSize;

// One central directory header as read, with the local header it points
// at; judged once the whole directory is read.
struct CentralRecord {
  std::string name;
  PreviousZipFile file;
  std::uint32_t date_field = 0;
  // As the header says; obfuscation may have bent it.
  std::uint32_t stated_uncompressed_size = 0;
  std::uint64_t local_header_position = 0;
  std::array<std::uint8_t, kLocalFileHeaderFixedSize> local_header{};
  std::string local_name;
  // The local header says what this header says.
  bool intact = false;
};

// Whether `value` is `base` plus 1 to 8 modulo 2^32, as a tuned local
// header bends its sizes.
bool bent_upward(std::uint32_t value, std::uint32_t base) {
  const std::uint32_t added = value - base;
  return added >= 1 && added <= kTunedSizeIncreaseMax;
}

// Whether a central directory header (its fixed part, and the ZIP64 extra
// field when it has one) is exactly what the writer forms from the values
// it holds, in this run's obfuscation state.
bool central_header_is_ours(std::span<const std::uint8_t> header, std::span<const std::uint8_t> extra,
                            const CentralRecord& record, std::uint64_t local_header_offset, bool obfuscated) {
  const std::uint32_t stored = record.file.compressed_size;
  const std::uint32_t stated = record.stated_uncompressed_size;
  const bool compressed = record.file.compressed;
  const std::uint16_t disk = u16_at(header, 34);
  if (obfuscated) {
    // Tuned: a disk number with its top bit set, a deflated entry's size
    // made from its stored size. Blanked: disk 0xFFFF, and the blanked size
    // or (the Java 8 workaround) a stored entry's true size.
    if ((disk & kTunedDiskNumberBit) == 0) return false;
    const bool blanked_size = stated == kBlankedUncompressedSize && disk == kObfuscatedDiskNumber;
    if (compressed ? stored == 0 || (stated != tuned_central_uncompressed_size(stored) && !blanked_size)
                   : stated != stored && !blanked_size) {
      return false;
    }
  } else if (compressed ? stored == 0 || stored >= stated : stated != stored) {
    // Deflated data is kept only when strictly smaller.
    return false;
  }
  const CentralDirectoryHeader formed{
      .local_header_offset = local_header_offset,
      .name = record.name,
      .date_field = record.date_field,
      .crc32 = u32_at(header, 16),
      .compressed_size = stored,
      .uncompressed_size = stated,
      .disk_number_start = obfuscated ? disk : std::uint16_t{0},
      .compressed = compressed,
      .spoof_version_made_by = obfuscated,
  };
  if (!std::ranges::equal(formed.fixed_part(), header)) return false;
  return !formed.uses_zip64() || std::ranges::equal(formed.zip64_extra_field(), extra);
}

// Whether the end records (the ZIP64 ones when present) are exactly what
// the writer forms for a central directory of `entries` headers, `size`
// bytes long, at the stored offsets given. Obfuscation's draws are taken
// from the records and must lie in their ranges.
bool end_records_are_ours(std::span<const std::uint8_t> end,
                          const std::optional<std::array<std::uint8_t, kZip64RecordsSize>>& zip64,
                          std::uint64_t entries, std::uint64_t size, std::uint64_t offset, std::uint64_t zip64_offset,
                          std::span<const std::uint8_t> comment, bool obfuscated) {
  EndOfCentralDirectory formed{
      .entries_on_this_disk = entries,
      .total_entries = entries,
      .central_directory_size = size,
      .central_directory_offset = offset,
      .zip64_end_record_offset = zip64_offset,
      .comment = comment,
  };
  if (obfuscated) {
    formed.number_of_this_disk = kObfuscatedDiskNumber;
    formed.spoof_version_made_by = true;
    const std::uint64_t stated = zip64 ? u64_at(*zip64, 32) : u16_at(end, 10);
    if (stated == 0) {  // blanked
      formed.entries_on_this_disk = 0;
      formed.total_entries = 0;
      formed.total_number_of_disks = 0;
      formed.zip64_record_size_adjustment = -44;
      formed.zip64_minimal = true;
    } else {  // tuned: 1 to 7 more entries than there are
      if (stated <= entries || stated - entries > kTunedEntryCountIncreaseMax) return false;
      formed.entries_on_this_disk = stated;
      formed.total_entries = stated;
      if (zip64) {
        formed.total_number_of_disks = u32_at(*zip64, 72);
        const auto adjustment = static_cast<std::int64_t>(u64_at(*zip64, 4)) - 44;
        if (formed.total_number_of_disks < 0x10000 || formed.total_number_of_disks > 0x1FFFF || adjustment < -8 ||
            adjustment > 8) {
          return false;
        }
        formed.zip64_record_size_adjustment = static_cast<std::int8_t>(adjustment);
      }
    }
  }
  if (formed.needs_zip64() != zip64.has_value()) return false;
  if (zip64 && !std::ranges::equal(formed.zip64_records(), *zip64)) return false;
  return std::ranges::equal(formed.end_record(), end);
}

// Whether the local headers, each followed by its stored data, follow each
// other from the first byte after the prefix to the central directory,
// with nothing between them; `by_place` is sorted by local header position.
// Entries sharing a local header share its stored size.
bool follow_each_other(std::span<CentralRecord* const> by_place, std::uint64_t prefix,
                       std::uint64_t central_directory_position) {
  std::uint64_t next = prefix;
  for (std::size_t i = 0; i < by_place.size(); ++i) {
    const CentralRecord& record = *by_place[i];
    if (i > 0 && record.local_header_position == by_place[i - 1]->local_header_position) {
      if (record.file.compressed_size != by_place[i - 1]->file.compressed_size) return false;
      continue;
    }
    if (record.local_header_position != next) return false;
    // Inside the file, checked as the header was read.
    next = record.file.data_offset + record.file.compressed_size;
  }
  return next == central_directory_position;
}

// Marks the entries of `group` (the central directory entries that point
// at one local header) that this local header serves: it is in the form
// the writer gives the header of one of them (its owner, the entry whose
// data was written there), and they have the owner's checksum, method and
// sizes. Plain: the owner's fields exactly. Obfuscated and blanked: zeros
// and no name. Obfuscated and tuned: the owner's name rewritten, its date
// field and method, the masked CRC-32, sizes 1 to 8 above the true ones.
void check_local_header(std::span<CentralRecord* const> group, bool obfuscated) {
  const std::array<std::uint8_t, kLocalFileHeaderFixedSize>& header = group.front()->local_header;
  const std::string& local_name = group.front()->local_name;
  const CentralRecord* owner = nullptr;
  auto inflated_size = PreviousZipFile::InflatedSize::kUncompressedSize;
  std::uint32_t local_uncompressed_size = 0;
  const auto matches = [&](const LocalFileHeader& formed) { return std::ranges::equal(formed.fixed_part(), header); };
  if (!obfuscated) {
    for (const CentralRecord* record : group) {
      if (record->name == local_name) owner = record;
    }
    if (owner == nullptr || !matches({.name = local_name,
                                      .date_field = owner->date_field,
                                      .crc32 = owner->file.crc32,
                                      .compressed_size = owner->file.compressed_size,
                                      .uncompressed_size = owner->file.uncompressed_size,
                                      .compressed = owner->file.compressed})) {
      return;
    }
  } else if (matches({.name = {}, .date_field = 0, .zero_version_needed = true})) {
    owner = group.front();
    if (owner->file.compressed) inflated_size = PreviousZipFile::InflatedSize::kUnknown;
  } else {
    for (const CentralRecord* record : group) {
      for (std::uint32_t k = 0; k < 10 && owner == nullptr; ++k) {
        if (rewrite_obfuscated_name(record->name, k) == local_name) owner = record;
      }
    }
    if (owner == nullptr) return;
    const std::uint32_t stored = owner->file.compressed_size;
    const std::uint32_t local_stored = u32_at(header, 18);
    const std::uint32_t local_size = u32_at(header, 22);
    if (!matches({.name = local_name,
                  .date_field = owner->date_field,
                  .crc32 = owner->file.crc32 ^ kObfuscationCrcMask,
                  .compressed_size = local_stored,
                  .uncompressed_size = local_size,
                  .compressed = owner->file.compressed}) ||
        !bent_upward(local_stored, stored) || (!owner->file.compressed && !bent_upward(local_size, stored))) {
      return;
    }
    if (owner->file.compressed) {
      inflated_size = PreviousZipFile::InflatedSize::kOneToEightBelowLocalSize;
      local_uncompressed_size = local_size;
    }
  }
  for (CentralRecord* record : group) {
    // An obfuscated header's uncompressed size is bent: not compared.
    if (record->file.crc32 != owner->file.crc32 || record->file.compressed != owner->file.compressed ||
        (!obfuscated && record->file.uncompressed_size != owner->file.uncompressed_size)) {
      continue;
    }
    record->file.inflated_size = inflated_size;
    record->file.local_uncompressed_size = local_uncompressed_size;
    record->intact = true;
  }
}

}  // namespace

PreviousZipParseError PreviousZipParseError::invalid_data(std::string_view sentence) {
  return {Variant::kInvalidData, "Invalid data: " + std::string(sentence)};
}
PreviousZipParseError PreviousZipParseError::non_utf8_file_name(std::string_view decoding_error) {
  return {Variant::kNonUtf8FileName, "A filename is not valid UTF-8: " + std::string(decoding_error)};
}
PreviousZipParseError PreviousZipParseError::unknown_compression_method(std::uint16_t method) {
  return {Variant::kUnknownCompressionMethod, "Unknown compression method: " + std::to_string(method)};
}
PreviousZipParseError PreviousZipParseError::system_time_sanitization(SystemTimeSanitizationError error) {
  return {Variant::kSystemTimeSanitization,
          "ZIP file timestamp error: " + std::string(system_time_sanitization_error_text(error))};
}
PreviousZipParseError PreviousZipParseError::io(const IoError& error) {
  return {Variant::kIo, "I/O error: " + error.text()};
}

std::string utf8_decoding_error_text(std::string_view bytes) {
  // Well-formed bytes (never asked about) read as one bad byte at their end.
  return first_utf8_error(bytes).value_or(Utf8Error{bytes.size(), 1}).text();
}

std::expected<PreviousZipContents, PreviousZipParseError> read_previous_zip(
    PreviousZipSource& source, PreviousZipReadSettings settings,
    const std::function<const SystemTimeSanitizer&()>& date_cipher) {
  const bool obfuscated = settings.enable_obfuscation;
  const std::uint64_t prefix = settings.zip_prefix ? kZipPrefixSize : 0;
  const auto size = source.size();
  if (!size) return std::unexpected(Error::io(size.error()));
  if (*size < kEndRecordSize) return std::unexpected(Error::invalid_data(kTooSmallToBeZip));
  Cursor cursor(source, *size);
  const auto io_failed = [](const IoError& error) { return std::unexpected(Error::io(error)); };
  const auto invalid = [](std::string_view sentence) { return std::unexpected(Error::invalid_data(sentence)); };

  // End of central directory record: right before the fingerprint, the
  // archive comment of our ZIPs at the levels that store processing times,
  // or else the last bytes. Either is unambiguous: in a ZIP of ours without
  // a fingerprint, the 32 bytes that would hold it end with the end record,
  // whose signature is no hex digit.
  std::array<std::uint8_t, kEndRecordSize> end;
  std::array<std::uint8_t, kFingerprintTextSize> comment;
  std::optional<OptionsFingerprint> fingerprint;
  std::uint64_t end_position = *size - kEndRecordSize;
  if (*size >= kEndRecordSize + kFingerprintTextSize) {
    cursor.seek(end_position - kFingerprintTextSize);
    if (auto read = cursor.read_exact(end); !read) return io_failed(read.error());
    if (u32_at(end, 0) == kEndRecordSignature && u16_at(end, 20) == kFingerprintTextSize) {
      if (auto read = cursor.read_exact(comment); !read) return io_failed(read.error());
      fingerprint = fingerprint_from_text(comment);
      if (fingerprint) end_position -= kFingerprintTextSize;
    }
  }
  if (!fingerprint) {
    cursor.seek(end_position);
    if (auto read = cursor.read_exact(end); !read) return io_failed(read.error());
    if (u32_at(end, 0) != kEndRecordSignature) return invalid(kEocdSignatureNotFound);
  }
  if (!obfuscated && u16_at(end, 4) == kObfuscatedDiskNumber) return invalid(kObfuscationMismatch);
  const std::uint16_t total_entries = u16_at(end, 10);
  std::uint64_t central_directory_offset = u32_at(end, 16);

  if (central_directory_offset == kZip64Marker) {
    // The locator right before the end record.
    if (end_position < kZip64LocatorSize) return io_failed(bad_seek());
    cursor.seek(end_position - kZip64LocatorSize);
    std::array<std::uint8_t, kZip64LocatorSize - 4> locator;
    if (auto read = cursor.read_exact(locator); !read) return io_failed(read.error());
    if (u32_at(locator, 0) == kZip64LocatorSignature) {
      const auto record_position = plus_prefix(u64_at(locator, 8), prefix);
      if (!record_position) return std::unexpected(record_position.error());
      cursor.seek(*record_position);
      std::array<std::uint8_t, kZip64EndRecordSize> record;
      if (auto read = cursor.read_exact(record); !read) return io_failed(read.error());
      if (u32_at(record, 0) != kZip64EndRecordSignature) return invalid(kEocd64SignatureNotFound);
      central_directory_offset = u64_at(record, 48);
    }
  }

  const auto central_directory_position = plus_prefix(central_directory_offset, prefix);
  if (!central_directory_position) return std::unexpected(central_directory_position.error());
  cursor.seek(*central_directory_position);

  // Every header is read before any entry is judged: deduplication lets
  // a local header serve entries that come later in the directory.
  std::vector<CentralRecord> records;
  // The count only sizes the list, and never beyond what the file can hold.
  records.reserve(
      static_cast<std::size_t>(std::min<std::uint64_t>(total_entries, *size / kCentralDirectoryHeaderFixedSize)));
  const SystemTimeSanitizer* cipher = nullptr;
  std::uint64_t central_directory_end = 0;
  for (;;) {
    central_directory_end = cursor.position();
    std::array<std::uint8_t, 4> signature;
    if (auto read = cursor.read_exact(signature); !read) return io_failed(read.error());
    if (u32_at(signature, 0) != kCentralDirectoryHeaderSignature) break;
    std::array<std::uint8_t, kCentralDirectoryHeaderFixedSize> header;
    std::copy(signature.begin(), signature.end(), header.begin());
    if (auto read = cursor.read_exact(std::span(header).subspan(4)); !read) return io_failed(read.error());

    if (obfuscated && u16_at(header, 4) == kVersionMadeBy) return invalid(kObfuscationMismatch);
    if (u16_at(header, 32) != 0) return invalid(kUnexpectedFileComment);
    const std::uint16_t extra_length = u16_at(header, 30);
    if (extra_length != 0 && extra_length != kZip64ExtraFieldSize) return invalid(kUnexpectedCdhExtraSize);

    CentralRecord record;
    PreviousZipFile& file = record.file;
    file.crc32 = obfuscated ? u32_at(header, 16) ^ kObfuscationCrcMask : u32_at(header, 16);
    record.date_field = u32_at(header, 12);

    const std::uint16_t method = u16_at(header, 10);
    if (method != kMethodStored && method != kMethodDeflate) {
      return std::unexpected(Error::unknown_compression_method(method));
    }
    file.compressed = method == kMethodDeflate;
    file.compressed_size = u32_at(header, 20);
    record.stated_uncompressed_size = u32_at(header, 24);
    // Obfuscation bends the uncompressed size; a stored entry's is its
    // stored size, which a copy must carry (a Java 8 workaround run keeps it).
    file.uncompressed_size = file.compressed ? record.stated_uncompressed_size : file.compressed_size;
    std::uint64_t local_header_offset = u32_at(header, 42);

    record.name.resize(u16_at(header, 28));
    if (auto read =
            cursor.read_exact(std::span(reinterpret_cast<std::uint8_t*>(record.name.data()), record.name.size()));
        !read) {
      return io_failed(read.error());
    }
    if (!is_valid_utf8(record.name)) {
      return std::unexpected(Error::non_utf8_file_name(utf8_decoding_error_text(record.name)));
    }

    std::array<std::uint8_t, kZip64ExtraFieldSize> extra{};
    const bool zip64_form = extra_length == kZip64ExtraFieldSize && local_header_offset == kZip64Marker;
    if (zip64_form) {
      if (auto read = cursor.read_exact(extra); !read) return io_failed(read.error());
      if (u16_at(extra, 0) != kZip64ExtraFieldId) return invalid(kCdhExtraNotZip64);
      local_header_offset = u64_at(extra, 4);
    }
    if (!central_header_is_ours(header,
                                zip64_form ? std::span<const std::uint8_t>(extra) : std::span<const std::uint8_t>(),
                                record, local_header_offset, obfuscated)) {
      return invalid(kForeignCentralDirectoryHeader);
    }
    // Any other field decrypts to some time, which would make a changed
    // file look unchanged; the fixed one is never decrypted. Decrypted only
    // once the header is known to be of our form: another program's dates
    // decrypt to nothing meaningful.
    if (record.date_field != kFixedDateField) {
      if (cipher == nullptr) cipher = &date_cipher();
      const auto time = cipher->desanitize(record.date_field, file.crc32);
      if (!time) return std::unexpected(Error::system_time_sanitization(time.error()));
      file.pressle_time = *time;
    }

    const auto local_header_position = plus_prefix(local_header_offset, prefix);
    if (!local_header_position) return std::unexpected(local_header_position.error());
    record.local_header_position = *local_header_position;
    const std::uint64_t resume_at = cursor.position();
    cursor.seek(*local_header_position);
    if (auto read = cursor.read_exact(record.local_header); !read) return io_failed(read.error());
    if (u32_at(record.local_header, 0) != kLocalFileHeaderSignature) return invalid(kLfhSignatureNotFound);
    if (u16_at(record.local_header, 28) != 0) return invalid(kUnexpectedLfhExtraLength);
    // Cannot wrap: the header's fixed bytes were just read there.
    file.data_offset = *local_header_position + kLocalFileHeaderFixedSize + u16_at(record.local_header, 26);
    if (file.data_offset > *size || file.compressed_size > *size - file.data_offset) {
      return invalid(kStoredDataPastTheEnd);
    }
    record.local_name.resize(u16_at(record.local_header, 26));
    if (auto read = cursor.read_exact(
            std::span(reinterpret_cast<std::uint8_t*>(record.local_name.data()), record.local_name.size()));
        !read) {
      return io_failed(read.error());
    }

    records.push_back(std::move(record));
    cursor.seek(resume_at);
  }

  // The end records right after the central directory, and of its values.
  std::optional<std::array<std::uint8_t, kZip64RecordsSize>> zip64;
  if (central_directory_end != end_position) {
    if (end_position - std::min(end_position, central_directory_end) != kZip64RecordsSize) {
      return invalid(kForeignLayout);
    }
    zip64.emplace();
    cursor.seek(central_directory_end);
    if (auto read = cursor.read_exact(*zip64); !read) return io_failed(read.error());
  }
  // The central directory offset was read from the end records, so the
  // differences cannot wrap.
  if (!end_records_are_ours(end, zip64, records.size(), central_directory_end - *central_directory_position,
                            central_directory_offset, central_directory_end - prefix,
                            fingerprint ? std::span<const std::uint8_t>(comment) : std::span<const std::uint8_t>(),
                            obfuscated)) {
    return invalid(kForeignEndRecords);
  }

  if (prefix != 0) {
    std::array<std::uint8_t, kZipPrefixSize> first;
    cursor.seek(0);
    if (auto read = cursor.read_exact(first); !read) return io_failed(read.error());
    if (first[0] != 'P' || first[1] != 'K' || !((first[2] == 3 && first[3] == 4) || (first[2] == 5 && first[3] == 6))) {
      return invalid(kForeignLayout);
    }
  }
  std::vector<CentralRecord*> by_place;
  by_place.reserve(records.size());
  for (CentralRecord& record : records) by_place.push_back(&record);
  std::ranges::sort(by_place, {}, &CentralRecord::local_header_position);
  if (!follow_each_other(by_place, prefix, *central_directory_position)) return invalid(kForeignLayout);

  std::unordered_set<std::string_view> names;
  names.reserve(records.size());
  for (const CentralRecord& record : records) {
    if (!names.insert(record.name).second) return invalid(kDuplicateEntryName);
  }
  for (std::size_t first = 0, last; first < by_place.size(); first = last) {
    for (last = first + 1;
         last < by_place.size() && by_place[last]->local_header_position == by_place[first]->local_header_position;
         ++last) {
    }
    check_local_header(std::span(by_place).subspan(first, last - first), obfuscated);
  }
  PreviousZipContents contents{.index = {}, .options_fingerprint = fingerprint};
  contents.index.reserve(records.size());
  for (CentralRecord& record : records) {
    if (record.intact) contents.index.emplace(std::move(record.name), record.file);
  }
  return contents;
}

}  // namespace marrowkit

#include "src/pressle_zip/zip_file_record.h"

#include <algorithm>
#include <span>

#include "src/pressle_zip/zip_format.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

constexpr std::uint16_t kVersionStored = 10;
constexpr std::uint16_t kVersionDeflate = 20;
constexpr std::uint16_t kVersionZip64 = 45;
constexpr std::uint32_t kReadOnlyAttribute = 1;

// Appends little-endian fields to a fixed-size record.
template <std::size_t N>
class RecordBuilder {
 public:
  RecordBuilder& u16(std::uint16_t value) {
    return put(value, 2);
  }
  RecordBuilder& u32(std::uint32_t value) {
    return put(value, 4);
  }
  RecordBuilder& u64(std::uint64_t value) {
    return put(value, 8);
  }
  std::array<std::uint8_t, N> finish() const {
    // An omitted field, or one written too narrow, leaves size_ below N and is caught here before
    // the record is used.
    if (size_ != N) internal_error("ZIP record formed with a wrong length");
    return bytes_;
  }

 private:
  RecordBuilder& put(std::uint64_t value, std::size_t width) {
    put_le(value, width, bytes_.data() + size_);
    size_ += width;
    return *this;
  }

  std::array<std::uint8_t, N> bytes_{};
  std::size_t size_ = 0;
};

std::uint16_t name_length(std::string_view name) {
  // The length field has 16 bits, so a longer name would be recorded with a truncated length and
  // readers would lose their place.
  if (name.size() > 0xFFFF) internal_error("ZIP entry name longer than 65535 bytes");
  return static_cast<std::uint16_t>(name.size());
}

std::uint16_t method(bool compressed) {
  return compressed ? kMethodDeflate : kMethodStored;
}

// The run of fields that local and central headers share, from the version
// needed to extract to the name length.
template <std::size_t N, typename Header>
RecordBuilder<N>& entry_fields(RecordBuilder<N>& record, const Header& header, std::uint16_t version_needed) {
  // These fields take 24 bytes. A local header is 4 + 24 + 2 = 30 bytes, and a central one 4 + 2 +
  // 24 + 16 = 46. The caller's own builder is returned, so the chain goes on in the same record.
  return record.u16(version_needed)
      .u16(utf8_name_flags(header.name))
      .u16(method(header.compressed))
      .u32(header.date_field)
      .u32(header.crc32)
      .u32(header.compressed_size)
      .u32(header.uncompressed_size)
      .u16(name_length(header.name));
}

// Caps instead of truncating: 70000 entries become 65535, the value that sends readers to the
// ZIP64 record, where a plain cast would give 4464.
std::uint16_t cap16(std::uint64_t value) {
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(value, 0xFFFF));
}
std::uint32_t cap32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFF));
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::uint16_t utf8_name_flags(std::string_view name) {
  const bool any_high =
      std::any_of(name.begin(), name.end(), [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; });
  return any_high ? 0x0800 : 0;
}

std::array<std::uint8_t, LocalFileHeader::kFixedSize> LocalFileHeader::fixed_part() const {
  // zero_version_needed outranks the method, so the field is 0 for Deflate and stored entries
  // alike.
  const std::uint16_t version_needed = zero_version_needed ? 0 : compressed ? kVersionDeflate : kVersionStored;
  RecordBuilder<kFixedSize> record;
  record.u32(kLocalFileHeaderSignature);
  return entry_fields(record, *this, version_needed)
      .u16(0)  // extra field length
      .finish();
}

std::expected<void, IoError> LocalFileHeader::write(BufferedAsyncSpooledTempFile& out) const {
  const auto fixed = fixed_part();
  if (auto written = out.write_all(fixed); !written) return written;
  return out.write_all(bytes_of(name));
}

std::array<std::uint8_t, CentralDirectoryHeader::kFixedSize> CentralDirectoryHeader::fixed_part() const {
  // One answer drives the version, the extra field length and the offset marker, and write() asks
  // the same question before appending the extra field. If they disagreed, the next header would
  // not be where readers look for it.
  const bool zip64 = uses_zip64();
  const std::uint16_t version_needed = zip64 ? kVersionZip64 : compressed ? kVersionDeflate : kVersionStored;
  RecordBuilder<kFixedSize> record;
  record.u32(kCentralDirectoryHeaderSignature).u16(spoof_version_made_by ? kSpoofedVersionMadeBy : kVersionMadeBy);
  return entry_fields(record, *this, version_needed)
      .u16(zip64 ? kZip64ExtraSize : 0)
      .u16(0)  // file comment length
      .u16(disk_number_start)
      .u16(0)  // internal file attributes
      .u32(kReadOnlyAttribute)
      .u32(zip64 ? kZip64Marker : static_cast<std::uint32_t>(local_header_offset))
      .finish();
}

std::array<std::uint8_t, CentralDirectoryHeader::kZip64ExtraSize> CentralDirectoryHeader::zip64_extra_field() const {
  // The 8 counts only the offset that follows; with id and length, 2 bytes each, the field takes
  // 12 bytes. Sizes are not repeated here because they are held as 32-bit values.
  return RecordBuilder<kZip64ExtraSize>().u16(kZip64ExtraFieldId).u16(8).u64(local_header_offset).finish();
}

std::expected<void, IoError> CentralDirectoryHeader::write(BufferedAsyncSpooledTempFile& out) const {
  const auto fixed = fixed_part();
  if (auto written = out.write_all(fixed); !written) return written;
  if (auto written = out.write_all(bytes_of(name)); !written) return written;
  if (!uses_zip64()) return {};
  const auto extra = zip64_extra_field();
  return out.write_all(extra);
}

bool EndOfCentralDirectory::needs_zip64() const {
  // The largest values that fit need no ZIP64: 65535 entries are written as they are, and 65536 is
  // the first count that brings in the records.
  return entries_on_this_disk > 0xFFFF || total_entries > 0xFFFF || central_directory_size >= 0x100000000u ||
         central_directory_offset >= 0x100000000u;
}

std::array<std::uint8_t, EndOfCentralDirectory::kZip64Size> EndOfCentralDirectory::zip64_records() const {
  // With zip64_minimal, what the end record holds exactly is left 0 here.
  const auto count = [this](std::uint64_t value) { return zip64_minimal && value < 0x10000 ? 0 : value; };
  // The limits match the caps of the end record. With zip64_minimal, 70000 entries and a directory
  // at offset 5000, the count stays 70000 here and the offset becomes 0.
  const auto size = [this](std::uint64_t value) { return zip64_minimal && value < 0x100000000u ? 0 : value; };
  // Disk numbers have 16 bits and fit the end record whole, so they need no comparison with a
  // limit.
  const std::uint32_t this_disk = zip64_minimal ? 0 : number_of_this_disk;
  const std::uint32_t directory_disk = zip64_minimal ? 0 : central_directory_disk;
  // 44 is what follows the size field in the ZIP64 record: 2 + 2 + 4 + 4 + 4 * 8. An adjustment of
  // -1 states 43, but the bytes written stay the same. The locator begins at its own signature and
  // takes the last 20 bytes.
  return RecordBuilder<kZip64Size>()
      .u32(kZip64EndRecordSignature)
      .u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(44) + zip64_record_size_adjustment))
      .u16(spoof_version_made_by ? kSpoofedVersionMadeBy : kVersionMadeBy)
      .u16(kVersionZip64)
      .u32(this_disk)
      .u32(directory_disk)
      .u64(count(entries_on_this_disk))
      .u64(count(total_entries))
      .u64(size(central_directory_size))
      .u64(size(central_directory_offset))
      .u32(kZip64LocatorSignature)
      .u32(directory_disk)
      .u64(zip64_end_record_offset)
      .u32(total_number_of_disks)
      .finish();
}

std::array<std::uint8_t, EndOfCentralDirectory::kSize> EndOfCentralDirectory::end_record() const {
  if (comment.size() > 0xFFFF) internal_error("ZIP archive comment longer than 65535 bytes");
  return RecordBuilder<kSize>()
      .u32(kEndRecordSignature)
      .u16(number_of_this_disk)
      .u16(central_directory_disk)
      .u16(cap16(entries_on_this_disk))
      .u16(cap16(total_entries))
      .u32(cap32(central_directory_size))
      .u32(cap32(central_directory_offset))
      .u16(static_cast<std::uint16_t>(comment.size()))
      .finish();
}

std::expected<void, IoError> EndOfCentralDirectory::write(BufferedAsyncSpooledTempFile& out) const {
  if (needs_zip64()) {
    const auto zip64 = zip64_records();
    if (auto written = out.write_all(zip64); !written) return written;
  }
  const auto end = end_record();
  if (auto written = out.write_all(end); !written) return written;
  if (comment.empty()) return {};
  return out.write_all(comment);
}

}  // namespace marrowkit

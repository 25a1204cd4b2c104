// The records of the output ZIP, formed in memory from the writer's values
// and then written, little-endian, to the ZIP buffer. A record holds every
// field that a later step may alter before it is written (the flags such
// as zero_version_needed or spoof_version_made_by are false unless that
// step sets them); the byte layout follows from the fields alone:
// - names are UTF-8; the general purpose flag 0x0800 is set when any byte
//   of the name is 0x80 or above;
// - a central directory header takes its ZIP64 form (version needed 45, a
//   12-byte extra field with the offset, 0xFFFFFFFF in the offset field)
//   exactly when its local header offset is 2^32 or more;
// - the ZIP64 end record and locator are written exactly when an entry
//   count exceeds 0xFFFF or the central directory size or offset is 2^32 or
//   more; the end record caps its fields at their widths;
// - the archive comment, when there is one, follows the end record, whose
//   comment length is its length.
// There are no data descriptors, file comments, encryption or split
// archives.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_ZIP_FILE_RECORD_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_ZIP_FILE_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "src/pressle_zip/buffered_async_spooled_temp_file.h"
#include "src/pressle_zip/zip_format.h"
#include "src/util/io_error.h"

namespace marrowkit {

// 0x0800 when any byte of `name` is 0x80 or above, else 0.
std::uint16_t utf8_name_flags(std::string_view name);

struct LocalFileHeader {
  static constexpr std::size_t kFixedSize = kLocalFileHeaderFixedSize;

  // Owned: a later step may rewrite it (never longer than 65535 bytes).
  std::string name;
  std::uint32_t date_field = kFixedDateField;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  // Method 8 (Deflate) instead of 0 (stored).
  bool compressed = false;
  bool zero_version_needed = false;

  // The bytes written for this header: 30 plus the name.
  std::uint64_t length() const {
    return kFixedSize + name.size();
  }
  std::array<std::uint8_t, kFixedSize> fixed_part() const;
  // The fixed part as one write, then the name.
  std::expected<void, IoError> write(BufferedAsyncSpooledTempFile& out) const;
};

struct CentralDirectoryHeader {
  static constexpr std::size_t kFixedSize = kCentralDirectoryHeaderFixedSize;
  static constexpr std::size_t kZip64ExtraSize = kZip64ExtraFieldSize;

  std::uint64_t local_header_offset = 0;
  std::string_view name;
  std::uint32_t date_field = kFixedDateField;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint16_t disk_number_start = 0;
  bool compressed = false;
  bool spoof_version_made_by = false;

  bool uses_zip64() const {
    return local_header_offset >= 0x100000000u;
  }
  std::array<std::uint8_t, kFixedSize> fixed_part() const;
  std::array<std::uint8_t, kZip64ExtraSize> zip64_extra_field() const;
  std::uint64_t length() const {
    return kFixedSize + name.size() + (uses_zip64() ? kZip64ExtraSize : 0);
  }
  // The fixed part, the name, then the extra field when present.
  std::expected<void, IoError> write(BufferedAsyncSpooledTempFile& out) const;
};

// The values of the ZIP64 end record, its locator and the end record.
struct EndOfCentralDirectory {
  static constexpr std::size_t kZip64Size = kZip64EndRecordSize + kZip64LocatorSize;
  static constexpr std::size_t kSize = kEndRecordSize;

  std::uint64_t entries_on_this_disk = 0;
  std::uint64_t total_entries = 0;
  std::uint64_t central_directory_size = 0;
  std::uint64_t central_directory_offset = 0;
  // Where the ZIP64 end record is, or would be, written.
  std::uint64_t zip64_end_record_offset = 0;
  std::uint32_t total_number_of_disks = 1;
  std::uint16_t number_of_this_disk = 0;
  std::uint16_t central_directory_disk = 0;
  // Added (sign-extended) to 44 in the ZIP64 record's size field.
  std::int8_t zip64_record_size_adjustment = 0;
  bool spoof_version_made_by = false;
  // Zero in the ZIP64 record the values that the end record holds exactly.
  bool zip64_minimal = false;
  // Written after the end record; at most 65535 bytes, borrowed.
  std::span<const std::uint8_t> comment = {};

  bool needs_zip64() const;
  std::array<std::uint8_t, kZip64Size> zip64_records() const;
  std::array<std::uint8_t, kSize> end_record() const;
  // The ZIP64 record and locator as one write when needed, then the end
  // record as one write, then the comment.
  std::expected<void, IoError> write(BufferedAsyncSpooledTempFile& out) const;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_ZIP_FILE_RECORD_H_

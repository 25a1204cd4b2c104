#include "src/pressle_zip/zip_file_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "src/pressle_zip/tests/zip_test_support.h"

namespace marrowkit {
namespace {

using testing::Bytes;

// "50 4B 03 04" -> bytes; text in single quotes is taken as ASCII.
Bytes hex(std::string_view text) {
  // Digits must come in pairs and each quote must be closed. Spaces separate pairs outside quotes
  // but are kept as characters inside them.
  Bytes bytes;
  // No step in the loop header, because each branch moves i by a different amount: one for a
  // space, two for a pair, past the closing quote for text.
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
    } else if (text[i] == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      bytes.insert(bytes.end(), text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                   text.begin() + static_cast<std::ptrdiff_t>(close));
      i = close + 1;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return bytes;
}

// Returns the bytes that a record writes to an empty file. Seeking to the end gives the length for
// the buffer; the seek back to the start is needed because reading begins at the current position.
// A failed write or read is reported at the EXPECT lines here, not in the calling test.
template <typename Record>
Bytes written(const Record& record) {
  BufferedAsyncSpooledTempFile file(std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(record.write(file).has_value());
  const std::uint64_t end = file.seek(SeekFrom::end(0)).value();
  EXPECT_TRUE(file.seek(SeekFrom::start(0)).has_value());
  Bytes bytes(end);
  EXPECT_TRUE(file.read_exact(bytes).has_value());
  return bytes;
}

TEST(ZipFileRecord, LocalFileHeaderBytes) {
  struct Case {
    LocalFileHeader header;
    std::string_view bytes;
  };
  // Version needed is 20 (14 00) with method 8 for compressed entries and 10 (0A 00) with method 0
  // for stored ones; zero_version_needed clears the version but leaves the method. The default
  // date field is written as 00 00 21 00: time zero and date 0x0021, which in DOS format is day 1,
  // month 1 of 1980. The UTF-8 flag is bit 11, 0x0800, hence 00 08.
  const Case cases[] = {
      {{.name = "a.txt",
        .date_field = kFixedDateField,
        .crc32 = 0x11223344,
        .compressed_size = 5,
        .uncompressed_size = 7,
        .compressed = true},
       "50 4B 03 04  14 00  00 00  08 00  00 00 21 00  44 33 22 11  05 00 00 00  07 00 00 00  05 00  00 00 'a.txt'"},
      {{.name = "dir/b", .date_field = 0xA1B2C3D4, .crc32 = 0, .compressed_size = 0, .uncompressed_size = 0},
       "50 4B 03 04  0A 00  00 00  00 00  D4 C3 B2 A1  00 00 00 00  00 00 00 00  00 00 00 00  05 00  00 00 'dir/b'"},
      // One byte of 0x80 or more sets the UTF-8 flag.
      {{.name = "\xC3\xA9", .crc32 = 1, .compressed_size = 2, .uncompressed_size = 2},
       "50 4B 03 04  0A 00  00 08  00 00  00 00 21 00  01 00 00 00  02 00 00 00  02 00 00 00  02 00  00 00  C3 A9"},
      {{.name = "x", .compressed = true, .zero_version_needed = true},
       "50 4B 03 04  00 00  00 00  08 00  00 00 21 00  00 00 00 00  00 00 00 00  00 00 00 00  01 00  00 00 'x'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.header), hex(c.bytes)) << c.header.name;
    // The fixed part is 30 bytes and the name is counted in bytes: 35 in total for "a.txt", 32 for
    // the two-byte name.
    EXPECT_EQ(c.header.length(), 30 + c.header.name.size());
  }
}

TEST(ZipFileRecord, CentralDirectoryHeaderBytesShortAndZip64) {
  struct Case {
    CentralDirectoryHeader header;
    std::string_view bytes;
  };
  // Only the offset decides the form here. Up to 0xFFFFFFFF it stays in the header; from
  // 0x100000000 the header holds FF FF FF FF and the real value follows the name in an extra field
  // of 2 + 2 + 8 = 12 bytes (0C 00). The sizes stay in their 32-bit fields. A start disk of 0xFFFF
  // is written as it is and adds nothing to the extra field. spoof_version_made_by changes 2D 00
  // to 1E 03.
  const Case cases[] = {
      {{.local_header_offset = 0x12345678,
        .name = "a",
        .crc32 = 0x11223344,
        .compressed_size = 3,
        .uncompressed_size = 9,
        .compressed = true},
       "50 4B 01 02  2D 00  14 00  00 00  08 00  00 00 21 00  44 33 22 11  03 00 00 00  09 00 00 00"
       "  01 00  00 00  00 00  00 00  00 00  01 00 00 00  78 56 34 12 'a'"},
      // The largest offset of the short form.
      {{.local_header_offset = 0xFFFFFFFF, .name = "s", .compressed_size = 1, .uncompressed_size = 1},
       "50 4B 01 02  2D 00  0A 00  00 00  00 00  00 00 21 00  00 00 00 00  01 00 00 00  01 00 00 00"
       "  01 00  00 00  00 00  00 00  00 00  01 00 00 00  FF FF FF FF 's'"},
      // 2^32 takes the ZIP64 form: version 45, 12-byte extra with the offset.
      {{.local_header_offset = 0x100000000, .name = "\xC3\xA9", .compressed = false},
       "50 4B 01 02  2D 00  2D 00  00 08  00 00  00 00 21 00  00 00 00 00  00 00 00 00  00 00 00 00"
       "  02 00  0C 00  00 00  00 00  00 00  01 00 00 00  FF FF FF FF  C3 A9"
       "  01 00  08 00  00 00 00 00 01 00 00 00"},
      {{.local_header_offset = 0x123456789AB,
        .name = "z",
        .disk_number_start = 0xFFFF,
        .compressed = true,
        .spoof_version_made_by = true},
       "50 4B 01 02  1E 03  2D 00  00 00  08 00  00 00 21 00  00 00 00 00  00 00 00 00  00 00 00 00"
       "  01 00  0C 00  00 00  FF FF  00 00  01 00 00 00  FF FF FF FF 'z'"
       "  01 00  08 00  AB 89 67 45 23 01 00 00"},
  };
  for (const Case& c : cases) {
    const Bytes bytes = written(c.header);
    EXPECT_EQ(bytes, hex(c.bytes)) << c.header.local_header_offset;
    // The length must include the extra field: 46 + 1 = 47 bytes for "a" in the short form, 46 + 2
    // + 12 = 60 for the two-byte name with ZIP64.
    EXPECT_EQ(c.header.length(), bytes.size());
  }
}

TEST(ZipFileRecord, EndRecordsWithAndWithoutZip64) {
  struct Case {
    EndOfCentralDirectory end;
    std::string_view bytes;
  };
  static constexpr std::uint8_t kComment[] = {'7', 'f', '0'};
  const Case cases[] = {
      {{.entries_on_this_disk = 3,
        .total_entries = 3,
        .central_directory_size = 0x100,
        .central_directory_offset = 0x2000,
        .zip64_end_record_offset = 0x2100},
       "50 4B 05 06  00 00  00 00  03 00  03 00  00 01 00 00  00 20 00 00  00 00"},
      // The comment right after the record that gives its length.
      {{.entries_on_this_disk = 3,
        .total_entries = 3,
        .central_directory_size = 0x100,
        .central_directory_offset = 0x2000,
        .zip64_end_record_offset = 0x2100,
        .comment = kComment},
       "50 4B 05 06  00 00  00 00  03 00  03 00  00 01 00 00  00 20 00 00  03 00  37 66 30"},
      // The largest values without ZIP64 records.
      {{.entries_on_this_disk = 0xFFFF,
        .total_entries = 0xFFFF,
        .central_directory_size = 0xFFFFFFFF,
        .central_directory_offset = 0xFFFFFFFF,
        .zip64_end_record_offset = 0x1FFFFFFFE},
       "50 4B 05 06  00 00  00 00  FF FF  FF FF  FF FF FF FF  FF FF FF FF  00 00"},
      {{.entries_on_this_disk = 0x10000,
        .total_entries = 0x10000,
        .central_directory_size = 0x10,
        .central_directory_offset = 0x20,
        .zip64_end_record_offset = 0x30},
       "50 4B 06 06  2C 00 00 00 00 00 00 00  2D 00  2D 00  00 00 00 00  00 00 00 00"
       "  00 00 01 00 00 00 00 00  00 00 01 00 00 00 00 00  10 00 00 00 00 00 00 00  20 00 00 00 00 00 00 00"
       "  50 4B 06 07  00 00 00 00  30 00 00 00 00 00 00 00  01 00 00 00"
       "  50 4B 05 06  00 00  00 00  FF FF  FF FF  10 00 00 00  20 00 00 00  00 00"},
      {{.entries_on_this_disk = 1,
        .total_entries = 1,
        .central_directory_size = 0x30,
        .central_directory_offset = 0x100000000,
        .zip64_end_record_offset = 0x100000030},
       "50 4B 06 06  2C 00 00 00 00 00 00 00  2D 00  2D 00  00 00 00 00  00 00 00 00"
       "  01 00 00 00 00 00 00 00  01 00 00 00 00 00 00 00  30 00 00 00 00 00 00 00  00 00 00 00 01 00 00 00"
       "  50 4B 06 07  00 00 00 00  30 00 00 00 01 00 00 00  01 00 00 00"
       "  50 4B 05 06  00 00  00 00  01 00  01 00  30 00 00 00  FF FF FF FF  00 00"},
      // Altered values: spoofed version, disk numbers, size adjustment, and
      // the minimal ZIP64 record that zeroes what the end record holds.
      {{.entries_on_this_disk = 0,
        .total_entries = 0,
        .central_directory_size = 0x100000000,
        .central_directory_offset = 0x40,
        .zip64_end_record_offset = 0x100000040,
        .total_number_of_disks = 0,
        .number_of_this_disk = 0xFFFF,
        .central_directory_disk = 0,
        .zip64_record_size_adjustment = -44,
        .spoof_version_made_by = true,
        .zip64_minimal = true},
       "50 4B 06 06  00 00 00 00 00 00 00 00  1E 03  2D 00  00 00 00 00  00 00 00 00"
       "  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 01 00 00 00  00 00 00 00 00 00 00 00"
       "  50 4B 06 07  00 00 00 00  40 00 00 00 01 00 00 00  00 00 00 00"
       "  50 4B 05 06  FF FF  00 00  00 00  00 00  FF FF FF FF  40 00 00 00  00 00"},
      {{.entries_on_this_disk = 0x10007,
        .total_entries = 0x10007,
        .central_directory_size = 0x10,
        .central_directory_offset = 0x20,
        .zip64_end_record_offset = 0x30,
        .total_number_of_disks = 0x10005,
        .number_of_this_disk = 0xFFFF,
        .zip64_record_size_adjustment = 8},
       "50 4B 06 06  34 00 00 00 00 00 00 00  2D 00  2D 00  FF FF 00 00  00 00 00 00"
       "  07 00 01 00 00 00 00 00  07 00 01 00 00 00 00 00  10 00 00 00 00 00 00 00  20 00 00 00 00 00 00 00"
       "  50 4B 06 07  00 00 00 00  30 00 00 00 00 00 00 00  05 00 01 00"
       "  50 4B 05 06  FF FF  00 00  FF FF  FF FF  10 00 00 00  20 00 00 00  00 00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.end), hex(c.bytes)) << c.end.total_entries << " " << c.end.central_directory_offset;
  }
}

}  // namespace
}  // namespace marrowkit

/*
 * Assembles ZIP archives byte by byte and checks what the reader of previous ZIPs makes of them:
 * an index of reusable entries, or an exact error text. A test describes an archive with Entry and
 * Zip, build lays out its bytes, and read passes them to read_previous_zip from memory. Left at
 * their defaults, the two structs give a plain, well-formed archive, so a test sets just the
 * fields it is about. Writing and reading share one cipher with a constant key, which is why times
 * come back exactly. The final tests also read archives from disk, one of them made by the zip
 * command.
 */
#include "src/pressle_zip/previous_zip_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "src/pressle_zip/obfuscation_engine.h"
#include "src/pressle_zip/tests/zip_test_support.h"
#include "testing/command.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

constexpr Uint128 kSystemId = (Uint128{0x1F2E3D4C5B6A7988ull} << 64) | 0x0123456789ABCDEFull;
// SystemTime counts in steps of 100 nanoseconds, so one second is ten million of them.
constexpr SystemTime kSecond = 10000000;

// Handed to read_previous_zip as a function, not as an object, so the reader can put off asking
// for the cipher until an entry needs it. Some tests pass a function that fails when called to
// check this.
const SystemTimeSanitizer& test_cipher() {
  static const SystemTimeSanitizer cipher(kSystemId);
  return cipher;
}

// time_of(5) lies 50000000 ticks after the epoch. Whole seconds survive the coarser date field
// unchanged, so the tests can compare times for equality.
SystemTime time_of(int seconds) {
  return kPressleTimeEpoch + seconds * kSecond;
}

// One entry of a hand-made ZIP, with the knobs the fixtures turn.
struct Entry {
  // The name in the central directory, which becomes the key in the index. The local header
  // repeats it unless local_name says otherwise.
  std::string name = {};
  std::string data = {};
  // Written as given and not computed from data, so it need not match the contents. It is also an
  // input to the date cipher: the same time under another CRC-32 is encrypted on its own terms.
  std::uint32_t crc32 = 0x11111111;
  std::uint16_t method = 0;
  int seconds = 60;                                         // the pressle time, seconds after the epoch
  // Goes into both headers unencrypted, for the fixed field or one that does not decrypt.
  std::optional<std::uint32_t> date_field = std::nullopt;   // instead of the encrypted time
  // Affects the central directory header; the local header keeps the data size. As 0 means the
  // default, an explicit zero cannot be written for an entry that has data.
  std::uint32_t uncompressed_size = 0;                      // 0: data size
  std::optional<std::uint32_t> stored_size = std::nullopt;  // compressed size in the CDH instead of the data size
  // Central directory header.
  std::uint16_t version_made_by = 45;
  // Also appends that many filler bytes after the header, so the length and the contents agree.
  std::uint16_t comment_length = 0;
  // On its own it also adds that many zero bytes. Together with zip64_offset it changes the length
  // field alone, and the 12 bytes of the ZIP64 field are written regardless.
  std::optional<std::uint16_t> extra_length = std::nullopt;  // instead of 0, or 12 with zip64_offset
  std::optional<std::uint16_t> zip64_header_id = std::nullopt;
  bool zip64_offset = false;                                  // offset 0xFFFFFFFF and the extra field
  // Values above 32 bits need zip64_offset as well; otherwise the upper half is cut off when the
  // header is written.
  std::optional<std::uint64_t> stored_offset = std::nullopt;  // instead of the true one
  // Local header.
  std::optional<std::string> local_name = std::nullopt;  // blanked headers have ""
  // Changed by one in a test to make the local header unrecognizable while the central directory
  // stays intact.
  std::uint32_t local_signature = 0x04034B50;
  std::uint16_t local_extra_length = 0;
};

struct Zip {
  std::vector<Entry> entries = {};
  // Puts four bytes ahead of the first local header. The offsets written into the archive do not
  // count them, so the reader has to be told about the prefix through its settings.
  bool prefix = false;
  bool obfuscated = false;  // masked CRC-32s, version made by 0x031E, disk 0xFFFF
  std::optional<std::uint16_t> end_disk = std::nullopt;
  std::string comment = {};
  bool zip64_end = false;  // end record offset 0xFFFFFFFF, ZIP64 record and locator
  std::uint32_t zip64_signature = 0x06064B50;
  // Where the locator says the ZIP64 record starts; by default its true place, straight after the
  // central directory.
  std::optional<std::uint64_t> locator_offset = std::nullopt;
  // Written into the ZIP64 record when there is one, otherwise into the end record. The directory
  // itself does not move.
  std::optional<std::uint64_t> central_directory_offset = std::nullopt;
};

// ZIP numbers are little-endian, so the low byte goes first. The casts drop higher bits, which
// lets put32 and put64 pass the whole value down: put32 of 0x04034B50 writes 50 4B and then, after
// the shift, 03 04.
void put16(std::vector<std::uint8_t>& out, std::uint64_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put16(out, v);
  put16(out, v >> 16);
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put32(out, v);
  put32(out, v >> 32);
}
void put(std::vector<std::uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
}

std::uint32_t date_field_of(const Entry& e) {
  return e.date_field ? *e.date_field : *test_cipher().sanitize(time_of(e.seconds), e.crc32);
}

// Writes the optional prefix, then each local header with its data, the central directory, the
// optional ZIP64 record and locator, and the end record. Nothing is validated on the way, since
// many tests want a broken archive.
std::vector<std::uint8_t> build(const Zip& zip) {
  std::vector<std::uint8_t> out;
  const std::uint64_t base = zip.prefix ? 4 : 0;
  if (zip.prefix) put(out, "PK\x05\x06");
  std::vector<std::uint64_t> offsets;
  for (const Entry& e : zip.entries) {
    // Noted before the header is written and without the prefix, so the first entry has offset 0
    // even when it starts at byte 4.
    offsets.push_back(out.size() - base);
    // An empty local_name is a value of its own and gives a header without a name; the entry name
    // is used just when local_name is unset.
    const std::string local_name = e.local_name.value_or(e.name);
    // The fixed part of a local header is 30 bytes, followed by the name and the extra field. The
    // expected data offsets in the tests are sums of these lengths.
    put32(out, e.local_signature);
    put16(out, 20);
    put16(out, 0);
    put16(out, e.method);
    put32(out, date_field_of(e));
    put32(out, e.crc32);
    put32(out, e.data.size());
    put32(out, e.data.size());
    put16(out, local_name.size());
    put16(out, e.local_extra_length);
    put(out, local_name);
    out.insert(out.end(), e.local_extra_length, 0);
    put(out, e.data);
  }
  const std::uint64_t cd_start = out.size() - base;
  for (std::size_t i = 0; i < zip.entries.size(); ++i) {
    const Entry& e = zip.entries[i];
    const std::uint64_t offset = e.stored_offset.value_or(offsets[i]);
    // The fixed part of this header is 46 bytes, which the tests count on when they work out the
    // distance to the end of the file.
    put32(out, 0x02014B50);
    put16(out, zip.obfuscated ? 0x031E : e.version_made_by);
    put16(out, 20);
    put16(out, 0);
    put16(out, e.method);
    put32(out, date_field_of(e));
    put32(out, zip.obfuscated ? e.crc32 ^ kObfuscationCrcMask : e.crc32);
    put32(out, e.stored_size.value_or(e.data.size()));
    put32(out, e.uncompressed_size ? e.uncompressed_size : e.data.size());
    put16(out, e.name.size());
    // A ZIP64 field with just an offset takes 12 bytes: 2 for its ID, 2 for its length and 8 for
    // the offset.
    put16(out, e.extra_length.value_or(e.zip64_offset ? 12 : 0));
    put16(out, e.comment_length);
    put16(out, 0);
    put16(out, 0);
    put32(out, 1);
    // All ones in the 32-bit field means that the real offset stands in the ZIP64 extra field.
    put32(out, e.zip64_offset ? 0xFFFFFFFF : offset);
    put(out, e.name);
    if (e.zip64_offset) {
      put16(out, e.zip64_header_id.value_or(1));
      put16(out, 8);
      put64(out, offset);
    } else if (e.extra_length) {
      out.insert(out.end(), *e.extra_length, 0);
    }
    if (e.comment_length) out.insert(out.end(), e.comment_length, 'c');
  }
  // Marks the end of the directory and, when there is a ZIP64 record, also the start of that
  // record, so it has to be taken before anything more is written.
  const std::uint64_t cd_end = out.size() - base;
  const std::uint64_t cd_offset = zip.central_directory_offset.value_or(cd_start);
  const std::uint16_t disk = zip.end_disk.value_or(zip.obfuscated ? 0xFFFF : 0);
  if (zip.zip64_end) {
    put32(out, zip.zip64_signature);
    // The size of the ZIP64 record without its signature and this size field: 56 bytes in all,
    // less 12.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, zip.entries.size());
    put64(out, zip.entries.size());
    put64(out, cd_end - cd_start);
    put64(out, cd_offset);
    // The locator takes 20 bytes and stands right before the end record, which is where a reader
    // finds it by counting back.
    put32(out, 0x07064B50);
    put32(out, 0);
    put64(out, zip.locator_offset.value_or(cd_end));
    put32(out, 1);
  }
  // Without a comment the end record is 22 bytes long, the least a ZIP file can have. A comment
  // moves its signature away from the last 22 bytes.
  put32(out, 0x06054B50);
  put16(out, disk);
  put16(out, disk);
  put16(out, zip.entries.size());
  put16(out, zip.entries.size());
  put32(out, cd_end - cd_start);
  put32(out, zip.zip64_end ? 0xFFFFFFFF : cd_offset);
  put16(out, zip.comment.size());
  put(out, zip.comment);
  return out;
}

// The default settings suit a plain archive without a prefix. Tests that count calls to the cipher
// function use read_previous_zip directly, because this helper fixes it to test_cipher.
std::expected<PreviousZipIndex, PreviousZipParseError> read(std::vector<std::uint8_t> bytes,
                                                            PreviousZipReadSettings settings = {}) {
  const auto source = testing::previous_zip_of(std::move(bytes));
  return read_previous_zip(*source, settings, test_cipher);
}

// The field that decrypts with the stick parity bit set under CRC-32 `crc`.
std::uint32_t foreign_field(std::uint32_t crc) {
  // Tries fields from 0 upwards until one is refused. Whether a field is refused depends on the
  // CRC-32, so the entry that uses the result must carry the same crc.
  for (std::uint32_t field = 0;; ++field) {
    if (!test_cipher().desanitize(field, crc)) return field;
  }
}

TEST(PreviousZipReader, IndexesPlainEntries) {
  Zip zip;
  zip.entries = {{.name = "pack.mcmeta", .data = "{}", .crc32 = 0xAAAA0001, .seconds = 5},
                 {.name = "assets/\xC3\xA9.json",
                  .data = "compressed",
                  .crc32 = 0xAAAA0002,
                  .method = 8,
                  .seconds = 7,
                  .uncompressed_size = 99}};
  const auto index = read(build(zip));
  ASSERT_TRUE(index.has_value()) << index.error().text();
  ASSERT_EQ(index->size(), 2u);
  // The data of the first entry starts at 41, after the 30 fixed bytes and the 11 of its name.
  EXPECT_EQ(index->at("pack.mcmeta"), (PreviousZipFile{time_of(5), 30 + 11, 0xAAAA0001, 2, 2, false}));
  // The second local header starts at 43, after 2 bytes of data, and its name takes 14 bytes in
  // UTF-8, which gives 87. The size 99 stands in the central directory alone, so this also shows
  // which header the reader believes.
  EXPECT_EQ(index->at("assets/\xC3\xA9.json"),
            (PreviousZipFile{time_of(7), 30 + 11 + 2 + 30 + 14, 0xAAAA0002, 99, 10, true}));
}

// An archive written without processing times (the default level) has the
// fixed date field in every entry: no entry of it is ever reused, and
// nothing of it is decrypted.
TEST(PreviousZipReader, TheFixedDateFieldHoldsNoProcessingTime) {
  Zip zip;
  zip.entries = {{.name = "a.json", .data = "{}", .date_field = kFixedDateField},
                 {.name = "b.json", .data = "[]", .date_field = kFixedDateField}};
  const auto source = testing::previous_zip_of(build(zip));
  // The reader asks for the cipher through this function, so the failure inside reports any
  // request at all. It still has to return a reference to satisfy the signature.
  const auto index = read_previous_zip(*source, {}, []() -> const SystemTimeSanitizer& {
    ADD_FAILURE() << "date cipher built";
    return test_cipher();
  });
  ASSERT_TRUE(index.has_value()) << index.error().text();
  EXPECT_EQ(index->at("a.json").pressle_time, std::nullopt);
  EXPECT_EQ(index->at("b.json").pressle_time, std::nullopt);

  // The fixed field is judged entry by entry: one encrypted time among fixed ones is still read.
  zip.entries.push_back({.name = "c.json", .data = "1", .seconds = 9});
  const auto mixed = read(build(zip));
  ASSERT_TRUE(mixed.has_value()) << mixed.error().text();
  EXPECT_EQ(mixed->at("a.json").pressle_time, std::nullopt);
  EXPECT_EQ(mixed->at("c.json").pressle_time, time_of(9));
}

TEST(PreviousZipReader, IndexesObfuscatedEntriesBehindThePrefix) {
  Zip zip;
  zip.prefix = true;
  zip.obfuscated = true;
  // A blanked header's bent uncompressed size: a stored entry still has
  // its stored size; a compressed one keeps what the header says.
  zip.entries = {
      {.name = "a.json", .data = "xyz", .crc32 = 0x0BADF00D, .uncompressed_size = 0xFFFFFF7F, .local_name = ""},
      {.name = "b.json", .data = "12", .crc32 = 0x0BADF00E, .local_name = "B.JSO"},
      {.name = "c.json", .data = "zz", .crc32 = 0x0BADF00F, .method = 8, .uncompressed_size = 0xFFFFFF7F}};
  const auto index = read(build(zip), {.enable_obfuscation = true, .zip_prefix = true});
  ASSERT_TRUE(index.has_value()) << index.error().text();
  // The local header has no name, so the data follows its 30 bytes directly, behind the 4 of the
  // prefix.
  EXPECT_EQ(index->at("a.json"), (PreviousZipFile{time_of(60), 4 + 30, 0x0BADF00D, 3, 3, false}));
  // Entry a.json takes 33 bytes (30, no name, 3 of data). The local name "B.JSO" is 5 bytes long
  // where the central one has 6, so the offset 72 comes out right only if the name length is taken
  // from the local header.
  EXPECT_EQ(index->at("b.json"), (PreviousZipFile{time_of(60), 4 + 33 + 30 + 5, 0x0BADF00E, 2, 2, false}));
  // Entry b.json takes 37 bytes (30, 5 and 2). Its own header and 6-byte name then put the data of
  // c.json at 110.
  EXPECT_EQ(index->at("c.json"), (PreviousZipFile{time_of(60), 4 + 33 + 37 + 30 + 6, 0x0BADF00F, 0xFFFFFF7F, 2, true}));
}

TEST(PreviousZipReader, FollowsZip64Records) {
  Zip zip;
  zip.zip64_end = true;
  // With zip64_end the end record holds no usable directory offset, so the directory is found
  // through the locator. The offset of b stands in its extra field alone.
  zip.entries = {{.name = "a", .data = "1"}, {.name = "b", .data = "22", .zip64_offset = true}};
  const auto index = read(build(zip));
  ASSERT_TRUE(index.has_value()) << index.error().text();
  EXPECT_EQ(index->at("a").data_offset, 31u);
  // Entry a takes 32 bytes and b has 31 bytes of header and name, so the data starts at 63.
  EXPECT_EQ(index->at("b").data_offset, 32u + 31u);
}

TEST(PreviousZipReader, ToleratedOddities) {
  {  // a central directory offset that points elsewhere: nothing to reuse
    Zip zip;
    zip.entries = {{.name = "a", .data = "1"}};
    // Offset 0 is the local header of a. Its signature is not that of a directory header, so
    // reading stops before the first entry and still counts as success.
    zip.central_directory_offset = 0;
    const auto index = read(build(zip));
    ASSERT_TRUE(index.has_value());
    EXPECT_TRUE(index->empty());
  }
  {  // unread 12-byte extra field: its first bytes end the central directory
    Zip zip;
    // The offset of a fits its 32-bit field, so nothing calls for the extra field. Its 12 zero
    // bytes are then met where the header of b is expected, and b is left out.
    zip.entries = {{.name = "a", .data = "1", .extra_length = 12}, {.name = "b", .data = "2"}};
    const auto index = read(build(zip));
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->size(), 1u);
    EXPECT_TRUE(index->contains("a"));
  }
  {  // the later of two equal names wins
    Zip zip;
    zip.entries = {{.name = "a", .data = "1", .seconds = 1}, {.name = "a", .data = "2", .seconds = 2}};
    const auto index = read(build(zip));
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->at("a").pressle_time, time_of(2));
  }
  {  // stored bytes that reach exactly the end of the file
    Zip zip;
    zip.entries = {{.name = "a", .data = "1"}, {.name = "b", .data = "22"}};
    // The archive is built twice: once to learn its size, then with the size filled in. This works
    // because stored_size fills a field of fixed width and leaves the length of the archive as it
    // was.
    const std::size_t size = build(zip).size();
    const std::uint64_t data_offset = 30 + 1 + 1 + 30 + 1;
    // The file is 181 bytes long (65 of local headers and data, 94 of directory, 22 of end
    // record), so 181 - 63 = 118 is the largest size still accepted. RejectionTexts tries one byte
    // more on a similar archive.
    zip.entries[1].stored_size = static_cast<std::uint32_t>(size - data_offset);
    const auto index = read(build(zip));
    ASSERT_TRUE(index.has_value()) << index.error().text();
    EXPECT_EQ(index->at("b").data_offset, data_offset);
    EXPECT_EQ(index->at("b").compressed_size, size - data_offset);
  }
  {  // an empty archive never needs the date cipher
    // Nothing but the 22 bytes of the end record, which is also the smallest file the reader
    // accepts.
    const auto source = testing::previous_zip_of(build(Zip{}));
    const auto index = read_previous_zip(*source, {}, []() -> const SystemTimeSanitizer& {
      ADD_FAILURE() << "date cipher built";
      return test_cipher();
    });
    ASSERT_TRUE(index.has_value());
    EXPECT_TRUE(index->empty());
  }
}

TEST(PreviousZipReader, RejectionTexts) {
  const Entry good{.name = "a.json", .data = "{}"};
  // The good entry comes first, so the reader has to get past a valid header before it meets the
  // one under test.
  const auto with = [&](Entry e) {
    Zip zip;
    zip.entries = {good, std::move(e)};
    return zip;
  };
  const auto prefixed = [&](Entry e) {
    Zip zip = with(std::move(e));
    zip.prefix = true;
    return zip;
  };
  Zip commented = with(good);
  commented.comment = "hi";
  Zip bad_zip64 = with(good);
  bad_zip64.zip64_end = true;
  bad_zip64.zip64_signature = 0x06064B51;
  Zip obfuscated = with(good);
  obfuscated.obfuscated = true;
  Zip disk_only = with(good);
  disk_only.end_disk = 0xFFFF;
  // A central directory header signature right before the end record.
  std::vector<std::uint8_t> truncated = {0x50, 0x4B, 0x01, 0x02};
  // The end record points to offset 0, where the signature is put in front of it. Only 22 bytes
  // follow that signature, while a directory header has 42 more, so the read runs out.
  const std::vector<std::uint8_t> end_record = build(Zip{.central_directory_offset = 0});
  truncated.insert(truncated.end(), end_record.begin(), end_record.end());
  Zip absent_directory = with(good);
  absent_directory.central_directory_offset = 0xFFFFFFFF;  // no locator: the offset stands
  Zip wrapping_locator = prefixed(good);
  wrapping_locator.zip64_end = true;
  // Adding the 4 bytes of the prefix wraps this offset around to 2, a position inside the file.
  // The reader has to notice the overflow rather than read there.
  wrapping_locator.locator_offset = UINT64_MAX - 1;

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    PreviousZipReadSettings settings;
    std::string text;
  };
  const std::string utf8 = "A filename is not valid UTF-8: ";
  // One past the end: after the data offset of b come 2 bytes of data, directory headers of 46 + 6
  // and 46 + 1 bytes and the 22 of the end record, 123 in all, so 124 is refused. In the case of
  // the locator before the start, the end record begins at byte 0 and there is no room for the 20
  // bytes before it. UINT64_MAX as a local header offset wraps to 3 with a prefix, but without one
  // it is simply past the end, hence the two different errors.
  const Case cases[] = {
      {"empty file", {}, {}, "Invalid data: Too small to be a ZIP file"},
      {"21 bytes", std::vector<std::uint8_t>(21, 'P'), {}, "Invalid data: Too small to be a ZIP file"},
      {"archive comment", build(commented), {}, "Invalid data: EOCD signature not found at the expected position"},
      {"ZIP64 record missing", build(bad_zip64), {}, "Invalid data: EOCD64 signature expected, but not found"},
      {"file comment",
       build(with({.name = "b", .comment_length = 3})),
       {},
       "Invalid data: File comment found, but not expected"},
      {"extra field size",
       build(with({.name = "b", .extra_length = 5})),
       {},
       "Invalid data: Unexpected extra fields size in CDH"},
      {"foreign extra field",
       build(with({.name = "b", .zip64_header_id = 0x5455, .zip64_offset = true})),
       {},
       "Invalid data: Found extra field in CDH that is not a ZIP64 extended information field"},
      {"local header signature",
       build(with({.name = "b", .local_signature = 0x04034B51})),
       {},
       "Invalid data: LFH signature not found at expected position"},
      {"local extra field",
       build(with({.name = "b", .local_extra_length = 4})),
       {},
       "Invalid data: Unexpected extra field length in LFH"},
      {"stored bytes one past the end",
       build(with({.name = "b", .data = "22", .stored_size = 2 + 46 + 6 + 46 + 1 + 22 + 1})),
       {},
       "Invalid data: Stored data of an entry runs past the end of the file"},
      {"stored size far past the end",
       build(with({.name = "b", .data = "22", .stored_size = 0xFFFFFFFF})),
       {},
       "Invalid data: Stored data of an entry runs past the end of the file"},
      {"method 12", build(with({.name = "b", .method = 12})), {}, "Unknown compression method: 12"},
      {"invalid byte",
       build(with({.name = "a\xFF"
                           "b"})),
       {},
       utf8 + "invalid utf-8 sequence of 1 bytes from index 1"},
      {"broken sequence",
       build(with({.name = "x\xE2\x82z"})),
       {},
       utf8 + "invalid utf-8 sequence of 2 bytes from index 1"},
      {"cut sequence", build(with({.name = "ab\xE2\x82"})), {}, utf8 + "incomplete utf-8 byte sequence from index 2"},
      {"foreign date field",
       build(with({.name = "b", .crc32 = 5, .date_field = foreign_field(5)})),
       {},
       "ZIP file timestamp error: Invalid stick parity bit. Did the system ID or Marrowkit build change?"},
      {"obfuscated ZIP, plain run",
       build(obfuscated),
       {},
       "Invalid data: ZIP obfuscation does not match the current settings"},
      {"obfuscated end record, plain run",
       build(disk_only),
       {},
       "Invalid data: ZIP obfuscation does not match the current settings"},
      {"plain ZIP, obfuscating run",
       build(with(good)),
       {.enable_obfuscation = true},
       "Invalid data: ZIP obfuscation does not match the current settings"},
      {"plain header in obfuscated ZIP",
       build(disk_only),
       {.enable_obfuscation = true},
       "Invalid data: ZIP obfuscation does not match the current settings"},
      {"cut central directory", truncated, {}, "I/O error: failed to fill whole buffer"},
      {"central directory beyond the end", build(absent_directory), {}, "I/O error: failed to fill whole buffer"},
      {"locator before the start",
       build(Zip{.central_directory_offset = 0xFFFFFFFF}),
       {},
       "I/O error: invalid seek to a negative or overflowing position"},
      {"wrapping locator offset",
       build(wrapping_locator),
       {.zip_prefix = true},
       "I/O error: invalid seek to a negative or overflowing position"},
      {"wrapping local header offset",
       build(prefixed({.name = "b", .zip64_offset = true, .stored_offset = UINT64_MAX})),
       {.zip_prefix = true},
       "I/O error: invalid seek to a negative or overflowing position"},
      {"local header beyond the end",
       build(with({.name = "b", .zip64_offset = true, .stored_offset = UINT64_MAX})),
       {},
       "I/O error: failed to fill whole buffer"},
  };
  for (const Case& c : cases) {
    const auto index = read(c.bytes, c.settings);
    ASSERT_FALSE(index.has_value()) << c.name;
    // The whole text is compared, so a change of wording in the reader has to be made here too.
    EXPECT_EQ(index.error().text(), c.text) << c.name;
  }
}

// Only our own marks tell an obfuscated archive from a plain one: Info-ZIP
// writes the spoofed version made by as its own ("3.0, Unix"), and a
// foreign archive meets the ordinary checks, whatever this run's settings.
TEST(PreviousZipReader, ForeignArchivesGetTheOrdinaryChecks) {
  Zip unix_zip;
  unix_zip.entries = {{.name = "a.json", .data = "{}", .version_made_by = 0x031E}};
  const auto index = read(build(unix_zip));
  ASSERT_TRUE(index.has_value()) << index.error().text();
  EXPECT_TRUE(index->contains("a.json"));

  testing::TempDir dir;
  dir.write("pack/pack.mcmeta", "{}");
  dir.write("pack/assets/minecraft/models/block/stone.json", "{}");
  // Changing into the directory first keeps the names relative, starting with "pack/". The test
  // needs the zip command to be installed.
  const testing::CommandResult zipped =
      testing::run_command("cd " + testing::shell_quote(dir.path().string()) + " && zip -qr pack.zip pack 2>&1");
  ASSERT_EQ(zipped.exit_status, 0) << zipped.output;
  for (const bool obfuscating : {false, true}) {
    const auto read_back = read(testing::read_file(dir.path() / "pack.zip"), {.enable_obfuscation = obfuscating});
    ASSERT_FALSE(read_back.has_value());
    // Its extra fields (times and owners) are what this reader rejects.
    EXPECT_EQ(read_back.error().text(), "Invalid data: Unexpected extra fields size in CDH") << obfuscating;
  }
}

TEST(PreviousZipSource, OpensRegularFilesOnly) {
  const std::string path = std::string(MARROWKIT_BINARY_DIR) + "/previous_zip_source_test.zip";
  Zip zip;
  // The long first entry puts the header of b about 20000 bytes into the file, so the reader has
  // to seek to it.
  zip.entries = {{.name = "a", .data = std::string(20000, 'x')}, {.name = "b", .data = "y"}};
  const std::vector<std::uint8_t> bytes = build(zip);
  testing::write_file(path, bytes);
  auto source = PreviousZipSource::open_file(path);
  ASSERT_TRUE(source.has_value()) << source.error().text();
  const auto index = read_previous_zip(**source, {}, test_cipher);
  ASSERT_TRUE(index.has_value()) << index.error().text();
  EXPECT_EQ(index->at("b").data_offset, 30u + 1 + 20000 + 30 + 1);
  std::string data(20000, '\0');
  // Reads the data back through the offset from the index, which shows that the offset can be used
  // directly on the source.
  ASSERT_TRUE(read_exact_at(**source, index->at("a").data_offset,
                            std::span(reinterpret_cast<std::uint8_t*>(data.data()), data.size())));
  EXPECT_EQ(data, std::string(20000, 'x'));
  // Removed before the next check, which needs the path to be absent.
  std::remove(path.c_str());

  EXPECT_EQ(PreviousZipSource::open_file(path).error().kind(), IoErrorKind::kNotFound);
  // The binary directory exists, so the refusal here is about its not being a regular file.
  EXPECT_FALSE(PreviousZipSource::open_file(MARROWKIT_BINARY_DIR).has_value());
}

}  // namespace
}  // namespace marrowkit

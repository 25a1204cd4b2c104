#include "src/pressle_zip/previous_zip_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/pressle_zip/obfuscation_engine.h"
#include "src/pressle_zip/tests/zip_test_support.h"
#include "testing/command.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

constexpr Uint128 kSystemId = (Uint128{0x1F2E3D4C5B6A7988ull} << 64) | 0x0123456789ABCDEFull;
constexpr SystemTime kSecond = 10000000;
using Size = PreviousZipFile::InflatedSize;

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

// A byte of a record changed after it was formed.
struct Patch {
  std::size_t at;
  std::uint8_t value;
};

// One entry of a hand-made ZIP, formed as the writer forms it unless a
// knob says otherwise.
struct Entry {
  std::string name = {};
  std::string data = {};
  std::uint32_t crc32 = 0x11111111;
  std::uint16_t method = 0;
  int seconds = 60;                                        // the pressle time, seconds after the epoch
  std::optional<std::uint32_t> date_field = std::nullopt;  // instead of the encrypted time
  std::uint32_t uncompressed_size = 0;                     // 0: data size
  std::uint64_t zeros = 0;                                 // stored bytes after `data`, kept out of memory
  // Central directory header.
  std::optional<std::uint32_t> stored_size = std::nullopt;  // compressed size instead of the true one
  std::optional<std::uint16_t> disk = std::nullopt;         // obfuscated: instead of 0xFFFF
  std::uint16_t comment_length = 0;
  std::optional<std::uint16_t> extra_length = std::nullopt;  // instead of 0, or 12 in the ZIP64 form
  std::optional<std::uint16_t> zip64_header_id = std::nullopt;
  bool zip64_offset = false;                                  // the ZIP64 form also below 4 GiB
  std::optional<std::uint64_t> stored_offset = std::nullopt;  // instead of the true one
  std::vector<Patch> central_patches = {};
  // Local header: the central directory's values, or obfuscated, blanked
  // unless tuned with this rewrite of the name.
  std::optional<std::uint32_t> tuned_k = std::nullopt;
  std::optional<std::string> local_name = std::nullopt;  // instead of the one the form gives
  std::uint32_t local_signature = 0x04034B50;
  std::uint16_t local_extra_length = 0;
  std::vector<Patch> local_patches = {};
  bool shares_previous_local_header = false;  // deduplicated: points at the entry before's local header
};

struct Zip {
  std::vector<Entry> entries = {};
  bool prefix = false;
  bool obfuscated = false;  // masked CRC-32s, version made by 0x031E, disk 0xFFFF, blanked end records
  std::optional<std::uint16_t> end_disk = std::nullopt;
  std::optional<std::uint16_t> end_entries = std::nullopt;
  std::string comment = {};
  std::string before_end = {};  // bytes between the central directory and the end records
  bool zip64_end = false;       // the ZIP64 records and offset 0xFFFFFFFF also when not needed
  std::uint32_t zip64_signature = 0x06064B50;
  // Where the locator says the ZIP64 record starts; by default its true place, straight after the
  // central directory.
  std::optional<std::uint64_t> locator_offset = std::nullopt;
  // Written into the ZIP64 record when there is one, otherwise into the end record. The directory
  // itself does not move.
  std::optional<std::uint64_t> central_directory_offset = std::nullopt;
};

// A ZIP in memory, whose runs of zero bytes may stay out of memory.
struct Built {
  std::vector<std::pair<std::uint64_t, testing::Bytes>> pieces;  // (offset, bytes), ascending
  std::uint64_t size = 0;

  Built() = default;
  explicit Built(testing::Bytes bytes) : pieces{{0, std::move(bytes)}}, size(pieces[0].second.size()) {}

  testing::Bytes& last() {
    if (pieces.empty() || pieces.back().first + pieces.back().second.size() != size) pieces.push_back({size, {}});
    return pieces.back().second;
  }
  void put(std::uint64_t value, std::size_t width) {
    testing::Bytes& bytes = last();
    for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    size += width;
  }
  void put(std::string_view text) {
    testing::Bytes& bytes = last();
    bytes.insert(bytes.end(), text.begin(), text.end());
    size += text.size();
  }
  void skip(std::uint64_t zeros) {
    size += zeros;
  }
  void patch(std::uint64_t at, const std::vector<Patch>& patches) {
    for (const Patch& p : patches) pieces.back().second.at(at + p.at - pieces.back().first) = p.value;
  }
  testing::Bytes flat() const {
    EXPECT_EQ(pieces.size(), 1u);
    return pieces.empty() ? testing::Bytes{} : pieces[0].second;
  }
};

class BuiltSource final : public PreviousZipSource {
 public:
  explicit BuiltSource(Built built) : built_(std::move(built)) {}
  std::expected<std::uint64_t, IoError> size() override {
    return built_.size;
  }
  std::expected<std::size_t, IoError> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= built_.size) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), built_.size - offset));
    std::fill_n(out.begin(), n, 0);
    for (const auto& [start, bytes] : built_.pieces) {
      const std::uint64_t from = std::max(start, offset);
      const std::uint64_t to = std::min<std::uint64_t>(start + bytes.size(), offset + n);
      if (from < to) std::memcpy(out.data() + (from - offset), bytes.data() + (from - start), to - from);
    }
    return n;
  }

 private:
  Built built_;
};

std::uint32_t date_field_of(const Entry& e) {
  return e.date_field ? *e.date_field : *test_cipher().sanitize(time_of(e.seconds), e.crc32);
}

std::uint16_t version_needed(const Entry& e) {
  return e.method == 8 ? 20 : 10;
}

Built build(const Zip& zip) {
  Built out;
  const std::uint64_t base = zip.prefix ? 4 : 0;
  if (zip.prefix) out.put("PK\x05\x06");
  std::vector<std::uint64_t> offsets;
  for (const Entry& e : zip.entries) {
    if (e.shares_previous_local_header) {
      offsets.push_back(offsets.back());
      continue;
    }
    offsets.push_back(out.size - base);
    const std::uint64_t at = out.size;
    const std::uint32_t stored = static_cast<std::uint32_t>(e.data.size() + e.zeros);
    const std::uint32_t size = e.uncompressed_size ? e.uncompressed_size : stored;
    const bool blanked = zip.obfuscated && !e.tuned_k;
    std::string local_name = e.name;
    if (e.tuned_k) local_name = rewrite_obfuscated_name(e.name, *e.tuned_k);
    if (blanked) local_name = "";
    if (e.local_name) local_name = *e.local_name;
    out.put(e.local_signature, 4);
    out.put(blanked ? 0 : version_needed(e), 2);
    out.put(blanked ? 0 : utf8_name_flags(local_name), 2);
    out.put(blanked ? 0 : e.method, 2);
    out.put(blanked ? 0 : date_field_of(e), 4);
    out.put(blanked ? 0 : e.tuned_k ? e.crc32 ^ kObfuscationCrcMask : e.crc32, 4);
    out.put(blanked ? 0 : e.tuned_k ? stored + 1 : stored, 4);
    out.put(blanked ? 0 : e.tuned_k ? size + 2 : size, 4);
    out.put(local_name.size(), 2);
    out.put(e.local_extra_length, 2);
    out.patch(at, e.local_patches);
    out.put(local_name);
    out.put(std::string(e.local_extra_length, '\0'));
    out.put(e.data);
    out.skip(e.zeros);
  }
  const std::uint64_t cd_start = out.size - base;
  for (std::size_t i = 0; i < zip.entries.size(); ++i) {
    const Entry& e = zip.entries[i];
    const std::uint64_t offset = e.stored_offset.value_or(offsets[i]);
    const bool zip64 = e.zip64_offset || offset >= 0x100000000u;
    const std::uint32_t stored = static_cast<std::uint32_t>(e.data.size() + e.zeros);
    const std::uint64_t at = out.size;
    out.put(0x02014B50, 4);
    out.put(zip.obfuscated ? 0x031E : 45, 2);
    out.put(zip64 ? 45 : version_needed(e), 2);
    out.put(utf8_name_flags(e.name), 2);
    out.put(e.method, 2);
    out.put(date_field_of(e), 4);
    out.put(zip.obfuscated ? e.crc32 ^ kObfuscationCrcMask : e.crc32, 4);
    out.put(e.stored_size.value_or(stored), 4);
    out.put(e.uncompressed_size ? e.uncompressed_size : stored, 4);
    out.put(e.name.size(), 2);
    out.put(e.extra_length.value_or(zip64 ? 12 : 0), 2);
    out.put(e.comment_length, 2);
    out.put(zip.obfuscated ? e.disk.value_or(0xFFFF) : 0, 2);
    out.put(0, 2);
    out.put(1, 4);
    out.put(zip64 ? 0xFFFFFFFF : offset, 4);
    out.patch(at, e.central_patches);
    out.put(e.name);
    if (zip64) {
      out.put(e.zip64_header_id.value_or(1), 2);
      out.put(8, 2);
      out.put(offset, 8);
    } else if (e.extra_length) {
      out.put(std::string(*e.extra_length, '\0'));
    }
    if (e.comment_length) out.put(std::string(e.comment_length, 'c'));
  }
  const std::uint64_t cd_end = out.size - base;
  out.put(zip.before_end);
  const std::uint64_t cd_offset = zip.central_directory_offset.value_or(cd_start);
  const std::uint64_t entries = zip.end_entries.value_or(zip.obfuscated ? 0 : zip.entries.size());
  const bool zip64 = zip.zip64_end || cd_offset >= 0xFFFFFFFF || entries > 0xFFFF;
  if (zip64) {
    out.put(zip.zip64_signature, 4);
    out.put(zip.obfuscated ? 0 : 44, 8);
    out.put(zip.obfuscated ? 0x031E : 45, 2);
    out.put(45, 2);
    out.put(0, 4);
    out.put(0, 4);
    out.put(entries, 8);
    out.put(entries, 8);
    out.put(zip.obfuscated && cd_end - cd_start < 0x100000000u ? 0 : cd_end - cd_start, 8);
    out.put(zip.obfuscated && cd_offset < 0x100000000u ? 0 : cd_offset, 8);
    out.put(0x07064B50, 4);
    out.put(0, 4);
    out.put(zip.locator_offset.value_or(cd_end), 8);
    out.put(zip.obfuscated ? 0 : 1, 4);
  }
  const std::uint16_t disk = zip.end_disk.value_or(zip.obfuscated ? 0xFFFF : 0);
  out.put(0x06054B50, 4);
  out.put(disk, 2);
  out.put(0, 2);
  out.put(std::min<std::uint64_t>(entries, 0xFFFF), 2);
  out.put(std::min<std::uint64_t>(entries, 0xFFFF), 2);
  out.put(cd_end - cd_start, 4);
  out.put(zip64 ? 0xFFFFFFFF : cd_offset, 4);
  out.put(zip.comment.size(), 2);
  out.put(zip.comment);
  return out;
}

std::expected<PreviousZipContents, PreviousZipParseError> read_contents(Built built,
                                                                        PreviousZipReadSettings settings = {}) {
  BuiltSource source(std::move(built));
  return read_previous_zip(source, settings, test_cipher);
}

std::expected<PreviousZipIndex, PreviousZipParseError> read(Built built, PreviousZipReadSettings settings = {}) {
  auto contents = read_contents(std::move(built), settings);
  if (!contents) return std::unexpected(std::move(contents.error()));
  return std::move(contents->index);
}

constexpr OptionsFingerprint kFingerprint = {0x00, 0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79,
                                             0x88, 0x97, 0xA6, 0xB5, 0xC4, 0xD3, 0xE2, 0xFF};

// The archive comment of our ZIPs that store processing times.
std::string fingerprint_comment(const OptionsFingerprint& fingerprint = kFingerprint) {
  const auto text = fingerprint_text(fingerprint);
  return std::string(text.begin(), text.end());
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
  BuiltSource source(build(zip));
  const auto read_back = read_previous_zip(source, {}, []() -> const SystemTimeSanitizer& {
    ADD_FAILURE() << "date cipher built";
    return test_cipher();
  });
  ASSERT_TRUE(read_back.has_value()) << read_back.error().text();
  EXPECT_EQ(read_back->index.at("a.json").pressle_time, std::nullopt);
  EXPECT_EQ(read_back->index.at("b.json").pressle_time, std::nullopt);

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
  // Blanked central directory headers bend the uncompressed size: a
  // stored entry still has its stored size; a compressed one keeps what
  // the header says, and its local header tells what it inflates to.
  zip.entries = {{.name = "a.json", .data = "xyz", .crc32 = 0x0BADF00D, .uncompressed_size = 0xFFFFFF7F},
                 {.name = "b3.json", .data = "12", .crc32 = 0x0BADF00E, .tuned_k = 4},
                 {.name = "c.json", .data = "zz", .crc32 = 0x0BADF00F, .method = 8, .uncompressed_size = 0xFFFFFF7F},
                 {.name = "d.json",
                  .data = "zz",
                  .crc32 = 0x0BADF010,
                  .method = 8,
                  .uncompressed_size = 0x1002,
                  .disk = 0x8123,
                  .tuned_k = 0}};
  const auto index = read(build(zip), {.enable_obfuscation = true, .zip_prefix = true});
  ASSERT_TRUE(index.has_value()) << index.error().text();
  EXPECT_EQ(index->at("a.json"), (PreviousZipFile{time_of(60), 4 + 30, 0x0BADF00D, 3, 3, false}));
  EXPECT_EQ(index->at("b3.json"), (PreviousZipFile{time_of(60), 4 + 33 + 30 + 7, 0x0BADF00E, 2, 2, false}));
  EXPECT_EQ(index->at("c.json"),
            (PreviousZipFile{time_of(60), 4 + 33 + 39 + 30, 0x0BADF00F, 0xFFFFFF7F, 2, true, Size::kUnknown}));
  EXPECT_EQ(index->at("d.json"), (PreviousZipFile{time_of(60), 4 + 33 + 39 + 32 + 30 + 6, 0x0BADF010, 0x1002, 2, true,
                                                  Size::kOneToEightBelowLocalSize, 0x1002 + 2}));
}

// Beyond 4 GiB: a local header offset in the ZIP64 extra field, and the
// central directory found through the ZIP64 records.
TEST(PreviousZipReader, FollowsZip64Records) {
  Zip zip;
  zip.entries = {{.name = "a", .data = "1", .zeros = 0xFFFFFFF0u}, {.name = "b", .data = "22"}};
  const auto index = read(build(zip));
  ASSERT_TRUE(index.has_value()) << index.error().text();
  EXPECT_EQ(index->at("a").data_offset, 31u);
  EXPECT_EQ(index->at("b").data_offset, std::uint64_t{31} + 0xFFFFFFF1u + 31);
  EXPECT_EQ(index->at("a").compressed_size, 0xFFFFFFF1u);
}

// At the levels that store processing times our ZIPs end with the
// fingerprint of the options they were made with as the archive comment:
// it is handed back behind every form of the end records, and the entries
// read as without it. A ZIP without the comment has no fingerprint.
TEST(PreviousZipReader, HandsBackTheOptionsFingerprintOfTheComment) {
  EXPECT_EQ(fingerprint_comment(), "001f2e3d4c5b6a798897a6b5c4d3e2ff");
  struct Case {
    const char* name;
    Zip zip;
    PreviousZipReadSettings settings;
  };
  const std::vector<Entry> entries = {{.name = "a.json", .data = "{}"},
                                      {.name = "b.json", .data = "compressed", .method = 8, .uncompressed_size = 30}};
  const Case cases[] = {
      {"plain", {.entries = entries}, {}},
      {"empty", {}, {}},
      {"obfuscated behind the prefix",
       {.entries = {{.name = "a.json", .data = "xyz", .crc32 = 9}}, .prefix = true, .obfuscated = true},
       {.enable_obfuscation = true, .zip_prefix = true}},
      {"with ZIP64 records", {.entries = {{.name = "a", .data = "1", .zeros = 0xFFFFFFF0u}, {.name = "b"}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto without = read_contents(build(c.zip), c.settings);
    ASSERT_TRUE(without.has_value()) << without.error().text();
    EXPECT_EQ(without->options_fingerprint, std::nullopt);
    Zip zip = c.zip;
    zip.comment = fingerprint_comment();
    const auto with = read_contents(build(zip), c.settings);
    ASSERT_TRUE(with.has_value()) << with.error().text();
    EXPECT_EQ(with->options_fingerprint, kFingerprint);
    EXPECT_EQ(with->index, without->index);
  }
}

// Every record the writer makes has one form; what holds its usual values
// is still rejected as not written by this program when one field differs.
TEST(PreviousZipReader, RejectionTexts) {
  const Entry good{.name = "a.json", .data = "{}"};
  const auto with = [&](Entry e) {
    Zip zip;
    zip.entries = {good, std::move(e)};
    return zip;
  };
  const auto changed = [&](auto change) {
    Zip zip = with(good);
    zip.entries[1].name = "b.json";
    change(zip);
    return build(zip);
  };
  // Entry b with a stored size other than its data's, in both fields.
  const auto stored_size_of = [](std::uint32_t size) {
    return Entry{.name = "b", .data = "22", .uncompressed_size = size, .stored_size = size};
  };
  const auto end_record_at_offset = [](std::uint32_t offset) {
    testing::Bytes bytes = build(Zip{}).flat();
    for (std::size_t i = 0; i < 4; ++i) bytes[16 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    return bytes;
  };
  const auto prefixed = [&](Entry e) {
    Zip zip = with(std::move(e));
    zip.prefix = true;
    zip.obfuscated = true;
    return zip;
  };
  // A central directory header signature right before the end record.
  testing::Bytes truncated = {0x50, 0x4B, 0x01, 0x02};
  const testing::Bytes end_record = build(Zip{.central_directory_offset = 0}).flat();
  truncated.insert(truncated.end(), end_record.begin(), end_record.end());
  const std::size_t two_entries = 2 * 30 + 6 + 2 + 6 + 2 + 2 * 46 + 6 + 6 + 22;

  struct Case {
    const char* name;
    Built bytes;
    PreviousZipReadSettings settings;
    std::string_view text;
  };
  const PreviousZipReadSettings obfuscating{.enable_obfuscation = true};
  const std::string_view central = kForeignCentralDirectoryHeader;
  const std::string_view layout = kForeignLayout;
  const std::string_view end = kForeignEndRecords;
  const std::string utf8 = "A filename is not valid UTF-8: ";
  const Case cases[] = {
      {"empty file", Built(testing::Bytes{}), {}, kTooSmallToBeZip},
      {"21 bytes", Built(testing::Bytes(21, 'P')), {}, kTooSmallToBeZip},
      {"archive comment", changed([](Zip& z) { z.comment = "hi"; }), {}, kEocdSignatureNotFound},
      {"a comment as long as a fingerprint", changed([](Zip& z) { z.comment = std::string(32, 'x'); }), {},
       kEocdSignatureNotFound},
      {"a fingerprint in upper case",
       changed([](Zip& z) { z.comment = "001F2E3D4C5B6A798897A6B5C4D3E2FF"; }), {}, kEocdSignatureNotFound},
      {"a fingerprint cut short", changed([](Zip& z) { z.comment = fingerprint_comment().substr(1); }), {},
       kEocdSignatureNotFound},
      {"a fingerprint and more", changed([](Zip& z) { z.comment = fingerprint_comment() + "0"; }), {},
       kEocdSignatureNotFound},
      {"ZIP64 record missing",
       changed([](Zip& z) { z.zip64_end = true, z.zip64_signature = 0x06064B51; }),
       {},
       kEocd64SignatureNotFound},
      {"file comment", build(with({.name = "b", .comment_length = 3})), {}, kUnexpectedFileComment},
      {"extra field size", build(with({.name = "b", .extra_length = 5})), {}, kUnexpectedCdhExtraSize},
      {"foreign extra field", build(with({.name = "b", .zip64_header_id = 0x5455, .zip64_offset = true})), {},
       kCdhExtraNotZip64},
      {"local header signature", build(with({.name = "b", .local_signature = 0x04034B51})), {},
       kLfhSignatureNotFound},
      {"local extra field", build(with({.name = "b", .local_extra_length = 4})), {}, kUnexpectedLfhExtraLength},
      {"stored bytes one past the end", build(with(stored_size_of(2 + 46 + 6 + 46 + 1 + 22 + 1))), {},
       kStoredDataPastTheEnd},
      {"stored size far past the end", build(with(stored_size_of(0xFFFFFFFF))), {}, kStoredDataPastTheEnd},
      {"method 12", build(with({.name = "b", .method = 12})), {}, "Unknown compression method: 12"},
      {"invalid byte", build(with({.name = "a\xFF" "b"})), {}, "invalid utf-8 sequence of 1 bytes from index 1"},
      {"broken sequence", build(with({.name = "x\xE2\x82z"})), {}, "invalid utf-8 sequence of 2 bytes from index 1"},
      {"cut sequence", build(with({.name = "ab\xE2\x82"})), {}, "incomplete utf-8 byte sequence from index 2"},
      {"foreign date field", build(with({.name = "b", .crc32 = 5, .date_field = foreign_field(5)})), {},
       "Invalid stick parity bit. Did the system ID or Marrowkit build change?"},
      {"obfuscated ZIP, plain run", changed([](Zip& z) { z.obfuscated = true; }), {}, kObfuscationMismatch},
      {"obfuscated end record, plain run", changed([](Zip& z) { z.end_disk = 0xFFFF; }), {}, kObfuscationMismatch},
      {"plain ZIP, obfuscating run", build(with(good)), obfuscating, kObfuscationMismatch},
      {"cut central directory", Built(truncated), {}, "failed to fill whole buffer"},
      {"central directory beyond the end", changed([](Zip& z) { z.central_directory_offset = 0xFFFFFFFE; }), {},
       "failed to fill whole buffer"},
      {"locator before the start", Built(end_record_at_offset(0xFFFFFFFF)), {},
       "invalid seek to a negative or overflowing position"},
      {"wrapping locator offset",
       [&] {
         Zip z = prefixed(good);
         z.zip64_end = true;
         z.locator_offset = UINT64_MAX - 1;
         return build(z);
       }(),
       {.enable_obfuscation = true, .zip_prefix = true}, "invalid seek to a negative or overflowing position"},
      {"wrapping local header offset", build(prefixed({.name = "b", .zip64_offset = true, .stored_offset = UINT64_MAX})),
       {.enable_obfuscation = true, .zip_prefix = true}, "invalid seek to a negative or overflowing position"},
      {"local header beyond the end", build(with({.name = "b", .zip64_offset = true, .stored_offset = UINT64_MAX})),
       {}, "failed to fill whole buffer"},
      // Central directory headers of other programs, field by field.
      {"version made by of Python's zipfile", build(with({.name = "b", .central_patches = {{4, 0x14}, {5, 3}}})), {},
       central},
      {"Unix file attributes", build(with({.name = "b", .central_patches = {{40, 0xA4}, {41, 0x81}}})), {}, central},
      {"version needed 20 of a stored entry", build(with({.name = "b", .central_patches = {{6, 20}}})), {}, central},
      {"data descriptor flag", build(with({.name = "b", .central_patches = {{8, 8}}})), {}, central},
      {"UTF-8 flag of an ASCII name", build(with({.name = "b", .central_patches = {{9, 8}}})), {}, central},
      {"internal attributes", build(with({.name = "b", .central_patches = {{36, 1}}})), {}, central},
      {"disk number", build(with({.name = "b", .central_patches = {{34, 1}}})), {}, central},
      {"stored sizes that differ", build(with({.name = "b", .data = "22", .uncompressed_size = 3})), {}, central},
      {"deflated data not smaller", build(with({.name = "b", .data = "22", .method = 8})), {}, central},
      {"ZIP64 form below 4 GiB", build(with({.name = "b", .zip64_offset = true})), {}, central},
      {"12 extra bytes without the ZIP64 offset", build(with({.name = "b", .extra_length = 12})), {}, central},
      {"obfuscated disk number without the top bit", build(prefixed({.name = "b", .disk = 0x7FFF})),
       {.enable_obfuscation = true, .zip_prefix = true}, central},
      {"obfuscated deflated size not bent",
       build(prefixed({.name = "b", .data = "22", .method = 8, .uncompressed_size = 9})),
       {.enable_obfuscation = true, .zip_prefix = true}, central},
      {"blanked size under a tuned disk number",
       build(prefixed({.name = "b", .data = "22", .method = 8, .uncompressed_size = 0xFFFFFF7F, .disk = 0x8000})),
       {.enable_obfuscation = true, .zip_prefix = true}, central},
      // Records out of their places.
      {"a gap between entries",
       changed([](Zip& z) { z.entries[0].stored_size = 1, z.entries[0].uncompressed_size = 1; }), {}, layout},
      {"stored bytes that reach the end of the file", build(with(stored_size_of(2 + 46 + 6 + 46 + 1 + 22))), {},
       layout},
      {"central directory not after the data", changed([](Zip& z) { z.central_directory_offset = 0; }), {}, layout},
      {"bytes before the end records", changed([](Zip& z) { z.before_end = "PK"; }), {}, layout},
      {"a prefix of other bytes",
       [&] {
         Built b = build(prefixed(good));
         b.pieces[0].second[2] = 7;
         return b;
       }(),
       {.enable_obfuscation = true, .zip_prefix = true}, layout},
      {"a name twice", changed([](Zip& z) { z.entries[1].name = "a.json"; }), {}, kDuplicateEntryName},
      // End records of other programs.
      {"an entry count off by one", changed([](Zip& z) { z.end_entries = 3; }), {}, end},
      {"a comment length with no comment",
       [&] {
         Built b = changed([](Zip&) {});
         b.pieces[0].second[two_entries - 2] = 1;
         return b;
       }(),
       {}, end},
      {"a second disk", changed([](Zip& z) { z.end_disk = 1; }), {}, end},
      {"ZIP64 records not needed", changed([](Zip& z) { z.zip64_end = true; }), {}, end},
      {"obfuscated counts beyond the tuned ones",
       changed([](Zip& z) { z.obfuscated = true, z.end_entries = 2 + 8; }), obfuscating, end},
      {"obfuscated counts without their marks",
       changed([](Zip& z) { z.obfuscated = true, z.end_disk = 0; }), obfuscating, end},
  };
  for (const Case& c : cases) {
    const auto index = read(c.bytes, c.settings);
    ASSERT_FALSE(index.has_value()) << c.name;
    EXPECT_TRUE(index.error().text().ends_with(c.text)) << c.name << ": " << index.error().text();
  }
}

// A local header that does not say what its central directory header
// says, in the form the writer gives it, leaves that entry out of the
// index; the other entries stay usable. Deduplication's shared headers
// carry the name of the entry first written.
TEST(PreviousZipReader, AnEntryWhoseLocalHeaderDisagreesIsLeftOut) {
  struct Case {
    const char* name;
    bool obfuscated;
    std::vector<Entry> entries;
    std::vector<std::string> indexed;
  };
  const Entry first{.name = "a.json", .data = "{}", .crc32 = 7};
  const Entry twin{.name = "twin.json", .data = "{}", .crc32 = 7, .seconds = 90, .shares_previous_local_header = true};
  const std::vector<std::string> both = {"a.json", "b.json"};
  const std::vector<std::string> only_a = {"a.json"};
  const auto b = [](Entry e) {
    e.name = "b.json";
    if (e.data.empty()) e.data = "[]";
    return e;
  };
  const Case cases[] = {
      {"as written", false, {first, b({})}, both},
      {"another name", false, {first, b({.local_name = "c.json"})}, only_a},
      {"another CRC-32", false, {first, b({.local_patches = {{14, 0x12}}})}, only_a},
      {"another size", false, {first, b({.local_patches = {{22, 3}}})}, only_a},
      {"another date field", false, {first, b({.local_patches = {{10, 0x12}}})}, only_a},
      {"another method", false, {first, b({.local_patches = {{8, 8}}})}, only_a},
      {"version needed 0", false, {first, b({.local_patches = {{4, 0}}})}, only_a},
      {"shared by an identical entry", false, {first, twin}, {"a.json", "twin.json"}},
      {"shared by an entry of another CRC-32",
       false,
       {first,
        [&] {
          Entry e = twin;
          e.crc32 = 8;
          return e;
        }()},
       only_a},
      {"shared, with the name of neither",
       false,
       {[&] {
          Entry e = first;
          e.local_name = "c.json";
          return e;
        }(),
        twin},
       {}},
      {"blanked and tuned", true, {first, b({.tuned_k = 3})}, both},
      {"blanked, with a byte left", true, {first, b({.local_patches = {{14, 1}}})}, only_a},
      {"tuned, with a name of no rewrite", true, {first, b({.tuned_k = 3, .local_name = "B.JSOM"})}, only_a},
      {"tuned, the CRC-32 not masked",
       true,
       {first, b({.tuned_k = 3, .local_patches = {{14, 7}, {15, 0}, {16, 0}, {17, 0}}})},
       only_a},
      {"tuned, a size bent by 9", true, {first, b({.tuned_k = 3, .local_patches = {{18, 2 + 9}}})}, only_a},
      {"tuned, a size not bent", true, {first, b({.tuned_k = 3, .local_patches = {{18, 2}}})}, only_a},
      {"tuned and shared",
       true,
       {[&] {
          Entry e = first;
          e.tuned_k = 1;
          return e;
        }(),
        twin},
       {"a.json", "twin.json"}},
  };
  for (const Case& c : cases) {
    Zip zip;
    zip.obfuscated = c.obfuscated;
    zip.entries = c.entries;
    const auto index = read(build(zip), {.enable_obfuscation = c.obfuscated});
    ASSERT_TRUE(index.has_value()) << c.name << ": " << index.error().text();
    std::vector<std::string> names;
    for (const auto& [name, file] : *index) names.push_back(name);
    std::ranges::sort(names);
    EXPECT_EQ(names, c.indexed) << c.name;
  }
}

TEST(PreviousZipReader, AnEmptyArchiveNeverNeedsTheDateCipher) {
  for (const bool obfuscated : {false, true}) {
    BuiltSource source(build(Zip{.obfuscated = obfuscated}));
    const auto read_back =
        read_previous_zip(source, {.enable_obfuscation = obfuscated}, []() -> const SystemTimeSanitizer& {
          ADD_FAILURE() << "date cipher built";
          return test_cipher();
        });
    ASSERT_TRUE(read_back.has_value()) << read_back.error().text();
    EXPECT_TRUE(read_back->index.empty());
  }
}

// Archives of other programs are not ours, whatever this run's settings:
// each is rejected, none gives entries to copy.
TEST(PreviousZipReader, ArchivesOfOtherProgramsAreRejected) {
  testing::TempDir dir;
  dir.write("pack/pack.mcmeta", "{}");
  dir.write("pack/assets/minecraft/models/block/stone.json", "{\"parent\": \"block/cube_all\"}");
  const std::string in = "cd " + testing::shell_quote(dir.path().string()) + " && ";
  struct Tool {
    std::string archive;
    std::string command;
    std::string_view plain_text;
  };
  std::vector<Tool> tools = {
      {"zip.zip", "zip -qr zip.zip pack", kUnexpectedCdhExtraSize},
      {"zip-x.zip", "zip -qrX zip-x.zip pack", kForeignCentralDirectoryHeader},
      {"zip-x0.zip", "zip -qrX0 zip-x0.zip pack", kForeignCentralDirectoryHeader},
      {"python.zip",
       "python3 -c 'import zipfile\nwith zipfile.ZipFile(\"python.zip\", \"w\", zipfile.ZIP_DEFLATED) as z:\n"
       "  z.write(\"pack/pack.mcmeta\"); z.write(\"pack/assets/minecraft/models/block/stone.json\")'",
       kForeignCentralDirectoryHeader},
      // With the comment our ZIPs carry.
      {"python-fingerprint.zip",
       "python3 -c 'import zipfile\nwith zipfile.ZipFile(\"python-fingerprint.zip\", \"w\") as z:\n"
       "  z.comment = b\"" +
           fingerprint_comment() + "\"; z.write(\"pack/pack.mcmeta\")'",
       kForeignCentralDirectoryHeader},
  };
  if (testing::run_command("command -v 7zz >/dev/null").exit_status == 0) {
    tools.push_back({"7z.zip", "7zz a -tzip -bso0 -bsp0 7z.zip pack", kUnexpectedCdhExtraSize});
  }
  for (const Tool& tool : tools) {
    const testing::CommandResult made = testing::run_command(in + tool.command + " 2>&1");
    ASSERT_EQ(made.exit_status, 0) << tool.archive << ": " << made.output;
    const testing::Bytes bytes = testing::read_file(dir.path() / tool.archive);
    for (const bool obfuscating : {false, true}) {
      const auto index = read(Built(bytes), {.enable_obfuscation = obfuscating});
      ASSERT_FALSE(index.has_value()) << tool.archive << (obfuscating ? ", obfuscating" : "");
      if (!obfuscating) {
        EXPECT_TRUE(index.error().text().ends_with(tool.plain_text)) << index.error().text();
      }
    }
  }
}

TEST(PreviousZipSource, OpensRegularFilesOnly) {
  const std::string path = std::string(MARROWKIT_BINARY_DIR) + "/previous_zip_source_test.zip";
  Zip zip;
  zip.entries = {{.name = "a", .data = std::string(20000, 'x')}, {.name = "b", .data = "y"}};
  const testing::Bytes bytes = build(zip).flat();
  testing::write_file(path, bytes);
  auto source = PreviousZipSource::open_file(path);
  ASSERT_TRUE(source.has_value()) << source.error().text();
  const auto read_back = read_previous_zip(**source, {}, test_cipher);
  ASSERT_TRUE(read_back.has_value()) << read_back.error().text();
  EXPECT_EQ(read_back->index.at("b").data_offset, 30u + 1 + 20000 + 30 + 1);
  std::string data(20000, '\0');
  ASSERT_TRUE(read_exact_at(**source, read_back->index.at("a").data_offset,
                            std::span(reinterpret_cast<std::uint8_t*>(data.data()), data.size())));
  EXPECT_EQ(data, std::string(20000, 'x'));
  std::remove(path.c_str());

  EXPECT_EQ(PreviousZipSource::open_file(path).error().kind(), IoErrorKind::kNotFound);
  EXPECT_FALSE(PreviousZipSource::open_file(MARROWKIT_BINARY_DIR).has_value());
}

}  // namespace
}  // namespace marrowkit

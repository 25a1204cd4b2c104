// The ZIP writer with processing times, reuse of the previous ZIP and
// obfuscation, checked end to end: archives written here are read back by
// this program and by java.util.zip.ZipFile.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "src/pressle_zip/pressle_zip.h"
#include "src/pressle_zip/system_id.h"
#include "src/pressle_zip/tests/zip_test_support.h"
#include "src/pressle_zip/zip_format.h"
#include "testing/chunk_list.h"
#include "testing/command.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

using testing::Bytes;

// The ID is a constant, so the key the tests inject does not depend on the machine they run on.
constexpr Uint128 kSystemId = (Uint128{0x5E7A1C3B9D2F4860ull} << 64) | 0xA1B2C3D4E5F60718ull;
// The XOR flips a single bit (bit 12), so the foreign key tests show that even the smallest
// difference between two system IDs separates their archives.
constexpr Uint128 kOtherSystemId = kSystemId ^ 0x1000;

// The sanitizer is built on the first call and lives until the program ends. The helpers below
// take its address as a default argument, so it has to be one lasting object rather than a
// temporary.
const SystemTimeSanitizer& cipher() {
  static const SystemTimeSanitizer sanitizer(kSystemId);
  return sanitizer;
}
const SystemTimeSanitizer& other_cipher() {
  static const SystemTimeSanitizer sanitizer(kOtherSystemId);
  return sanitizer;
}

struct TestEntry {
  std::string name;
  Bytes data;
  // Passed to add_file as it stands; true asks for the entry to be stored even where its data
  // would deflate well, as with the letter noise of stored_text.txt.
  bool skip_compression = false;
};

// Stored, deflated, empty and duplicate entries; names with digits, letters
// whose case mappings change length and no letters at all.
const std::vector<TestEntry>& pack() {
  // Built once and shared, so every archive of a run gets the same bytes in the same order. The
  // comparisons between archives rest on that.
  static const std::vector<TestEntry> entries = [] {
    const Bytes meta =
        testing::bytes_of(R"({"pack":{"pack_format":15,"description":"Marrowkit test pack 1234567890"}})");
    // The names are split after their hex escapes because a \x escape takes in every hex digit
    // that follows. Unsplit, the "be" of "bersetzung", the "e" of "e.lang" and the "9" of
    // "9.mcfunction" would become part of the escape. The two entries holding meta give
    // deduplication an equal pair under different names.
    return std::vector<TestEntry>{
        {"pack.mcmeta", meta},
        {"assets/minecraft/textures/block/Stone42.PNG", testing::random_bytes(3000, 1), true},
        {"assets/x/lang/\xC3\xBC"
         "bersetzung_stra\xC3\x9F"
         "e.lang",
         testing::letter_noise(20000, 2)},
        {"assets/x/texts/empty.txt", {}},
        {"assets/x/models/copy_of_meta.json", meta},
        {"data/\xC5\x89/\xEF\xAC\x80\xC4\xB0"
         "9.mcfunction",
         testing::letter_noise(700, 3)},
        {"assets/x/stored_text.txt", testing::letter_noise(900, 4), true},
        {"___/---", testing::bytes_of("no letters")},
    };
  }();
  return entries;
}

// The conformance levels of the options, as the settings they give.
enum class Conformance { kPedantic, kHigh, kBalanced, kDisregard };

PressleZipSettings settings_at(Conformance level) {
  return {.spool_buffers_size = std::uint64_t{1} << 20,
          .zopfli_iterations = 1,
          .store_pressle_time = level != Conformance::kPedantic,
          .enable_obfuscation = level == Conformance::kDisregard,
          .enable_deduplication = level == Conformance::kBalanced || level == Conformance::kDisregard};
}

// Without a previous path the source stays null and the new ZIP starts with nothing to reuse. A
// path must name a ZIP that can be opened, because the result of open_file is dereferenced
// directly. If PressleZip::create refuses, the failure is recorded here and null comes back, so
// callers check the pointer before using it. A null date_cipher is handed on as it is.
std::unique_ptr<PressleZip> create(const PressleZipSettings& settings, const std::filesystem::path* previous = nullptr,
                                   const SystemTimeSanitizer* date_cipher = &cipher()) {
  std::unique_ptr<PreviousZipSource> source;
  if (previous != nullptr) source = std::move(*PreviousZipSource::open_file(*previous));
  auto zip = PressleZip::create(settings, std::move(source), date_cipher);
  if (!zip) {
    ADD_FAILURE() << zip.error().text();
    return nullptr;
  }
  return std::move(*zip);
}

// ASSERT macros need a function returning void, and they leave only that function. A failure here
// marks the test as failed, but the caller carries on with its next statement. The same holds for
// write_pack.
void finish(PressleZip& zip, const std::filesystem::path& output) {
  const auto finished = zip.finish(output);
  ASSERT_TRUE(finished.has_value()) << finished.error().text();
}

// Adds the whole pack in list order and finishes the archive. The same settings and cipher are
// needed later to open the result as a previous ZIP.
void write_pack(const PressleZipSettings& settings, const std::filesystem::path& output,
                const SystemTimeSanitizer* date_cipher = &cipher()) {
  auto zip = create(settings, nullptr, date_cipher);
  ASSERT_NE(zip, nullptr);
  for (const TestEntry& entry : pack()) {
    // The data goes in as a stream of pieces rather than one block, while its full size is passed
    // separately to add_file.
    testing::ChunkList stream = testing::chunked(entry.data, 1000);
    const auto added = zip->add_file(entry.name, stream, entry.skip_compression, entry.data.size());
    ASSERT_TRUE(added.has_value()) << added.error().text();
  }
  finish(*zip, output);
}

// What java.util.zip.ZipFile reads from each archive: its sorted lines of
// name, size and SHA-256, or its error line.
std::vector<std::string> java_reads(const std::vector<std::filesystem::path>& archives) {
  // Runs Java once for all the archives, since each start of a runtime is slow. The result has one
  // string per archive, in the order the program reports them, and the tests pair them with their
  // archives by index.
  std::string command = testing::shell_quote(MARROWKIT_JAVA) + " -cp " +
                        testing::shell_quote(MARROWKIT_JAVA_CLASSES_DIR) + " PressleZipEntryDigests";
  for (const auto& archive : archives) {
    command += ' ';
    command += testing::shell_quote(archive.string());
  }
  // Sends stderr into the same stream, so that Java's own messages appear in the failure text
  // below.
  command += " 2>&1";
  const testing::CommandResult result = testing::run_command(command);
  EXPECT_EQ(result.exit_status, 0) << result.output;
  std::vector<std::string> reads;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    // An "archive " line opens a new string and is itself dropped, so differing file names cannot
    // make two archives compare unequal. For example, one such line followed by lines A and B
    // gives "A\nB\n". Lines ahead of the first heading are ignored.
    if (line.starts_with("archive ")) {
      reads.emplace_back();
    } else if (!reads.empty()) {
      reads.back() += line + "\n";
    }
  }
  EXPECT_EQ(reads.size(), archives.size()) << result.output;
  return reads;
}

TEST(PressleZipObfuscation, JavaReadsEveryEntryLikeInAPedanticArchive) {
  ASSERT_FALSE(std::string(MARROWKIT_JAVA).empty()) << "no Java runtime (scripts/install-deps installs one)";
  testing::TempDir scratch(/*as_tmpdir=*/true);
  std::vector<std::filesystem::path> archives = {scratch.path() / "pedantic.zip"};
  write_pack(settings_at(Conformance::kPedantic), archives[0]);

  std::vector<std::string> names = {"pedantic"};
  for (const std::uint8_t percentage : {std::uint8_t{0}, std::uint8_t{37}, std::uint8_t{100}}) {
    for (const bool prefix : {false, true}) {
      for (const bool java8 : {false, true}) {
        PressleZipSettings settings = settings_at(Conformance::kDisregard);
        settings.obfuscation_discretion_percentage = percentage;
        settings.size_increasing_obfuscation = prefix;
        settings.java8_zip_parsing_workaround = java8;
        // names and archives grow together, one element each per round, so names[i] labels
        // reads[i] in the final loop.
        names.push_back("discretion " + std::to_string(percentage) + (prefix ? ", prefix" : "") +
                        (java8 ? ", Java 8 workaround" : ""));
        // The size is taken before the push, so the files are numbered from disregard1.zip to
        // disregard12.zip.
        archives.push_back(scratch.path() / ("disregard" + std::to_string(archives.size()) + ".zip"));
        write_pack(settings, archives.back());

        const Bytes bytes = testing::read_file(archives.back());
        ASSERT_GE(bytes.size(), 4u);
        if (prefix) {
          // The prefix is four bytes long and looks like the start of a ZIP signature: 3 as the
          // third byte belongs to a local header, 5 to an end record. Either may occur, so both
          // are accepted.
          EXPECT_TRUE(bytes[0] == 'P' && bytes[1] == 'K' && (bytes[2] == 3 || bytes[2] == 5)) << names.back();
          EXPECT_EQ(bytes[4], 'P') << names.back();  // the first local header follows the prefix
        }
        // This program reads it back, prefix and masked checksums included.
        auto reread = create(settings, &archives.back());
        ASSERT_NE(reread, nullptr) << names.back();
        EXPECT_EQ(reread->previous_file_count(), pack().size()) << names.back();
      }
    }
  }

  const std::vector<std::string> reads = java_reads(archives);
  ASSERT_EQ(reads.size(), archives.size());
  // One line per entry is expected. Without this count, the same error line for every archive
  // would satisfy the comparison below.
  EXPECT_EQ(std::count(reads[0].begin(), reads[0].end(), '\n'), static_cast<long>(pack().size())) << reads[0];
  for (std::size_t i = 1; i < reads.size(); ++i) EXPECT_EQ(reads[i], reads[0]) << names[i];
}

TEST(PressleZipTimes, ArchiveWrittenAtHighGivesBackEveryProcessingTime) {
  testing::TempDir scratch(/*as_tmpdir=*/true);
  const auto first = scratch.path() / "first.zip";
  // The two clock readings enclose the writing, so every processing time must fall between them,
  // apart from rounding.
  const SystemTime before = system_time_now();
  write_pack(settings_at(Conformance::kHigh), first);
  const SystemTime after = system_time_now();

  auto zip = create(settings_at(Conformance::kHigh), &first);
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(zip->previous_file_count(), pack().size());
  // Stored times are coarser than the clock, so the lower bound is rounded down to a step of
  // 5000000 ticks since the epoch. If before lies 12300000 ticks after the epoch, the remainder is
  // 2300000 and earliest lies at 10000000. An unrounded bound would reject an entry processed
  // right after before. The upper bound needs no such slack because rounding down cannot pass it.
  const SystemTime earliest = before - (before - kPressleTimeEpoch) % 5000000;
  for (const TestEntry& entry : pack()) {
    const auto time = zip->previous_file_pressle_time(entry.name);
    ASSERT_TRUE(time.has_value()) << entry.name;
    EXPECT_GE(*time, earliest) << entry.name;
    EXPECT_LE(*time, after) << entry.name;
  }
  EXPECT_FALSE(zip->previous_file_pressle_time("assets/x/absent.json").has_value());

  // Copying every entry gives the same bytes and the same processing times.
  for (const TestEntry& entry : pack()) {
    const auto copied = zip->add_previous_file(entry.name);
    ASSERT_TRUE(copied.has_value()) << copied.error().text();
  }
  // Both refusals come after the copying loop: the second one needs pack.mcmeta to have been added
  // already. finish must still succeed afterwards, so a refused entry leaves the ZIP usable.
  EXPECT_EQ(zip->add_previous_file("assets/x/absent.json").error().text(),
            "No such file in the previous ZIP: assets/x/absent.json");
  EXPECT_EQ(zip->add_previous_file("pack.mcmeta").error().text(),
            "Tried to add a file with the same path twice: pack.mcmeta");
  const auto second = scratch.path() / "second.zip";
  finish(*zip, second);

  auto third = create(settings_at(Conformance::kHigh), &second);
  ASSERT_NE(third, nullptr);
  auto first_again = create(settings_at(Conformance::kHigh), &first);
  for (const TestEntry& entry : pack()) {
    // Exact equality, unlike the window above: a copy keeps the time of its original and is not
    // stamped with the time of copying.
    EXPECT_EQ(third->previous_file_pressle_time(entry.name), first_again->previous_file_pressle_time(entry.name))
        << entry.name;
  }
  const auto reads = java_reads({first, second});
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[1], reads[0]);
}

TEST(PressleZipTimes, ForeignKeyOrObfuscationStateNeverGivesCopies) {
  testing::TempDir scratch(/*as_tmpdir=*/true);
  const auto high = scratch.path() / "high.zip";
  write_pack(settings_at(Conformance::kHigh), high);
  PressleZipSettings disregard_settings = settings_at(Conformance::kDisregard);
  disregard_settings.obfuscation_discretion_percentage = 37;
  const auto disregard = scratch.path() / "disregard.zip";
  write_pack(disregard_settings, disregard);
  // Opened with the right key, this gives the true times to compare the foreign ones with.
  auto genuine = create(settings_at(Conformance::kHigh), &high);

  // Another system ID: the stick parity check rejects the file, or the
  // times are unrelated ones.
  std::unique_ptr<PreviousZipSource> source = std::move(*PreviousZipSource::open_file(high));
  const auto foreign = PressleZip::create(settings_at(Conformance::kHigh), std::move(source), &other_cipher());
  // The encrypted fields depend on when the archive was written, so either branch can be taken
  // from one run to the next.
  if (!foreign) {
    EXPECT_EQ(foreign.error().variant(), PressleZipError::Variant::kPreviousZipParse);
    EXPECT_EQ(foreign.error().text(),
              "Could not read the previous ZIP: ZIP file timestamp error: Invalid stick parity bit. Did the system ID "
              "or Marrowkit build change?");
  } else {
    for (const TestEntry& entry : pack()) {
      EXPECT_NE((*foreign)->previous_file_pressle_time(entry.name), genuine->previous_file_pressle_time(entry.name));
    }
  }

  const std::string mismatch =
      "Could not read the previous ZIP: Invalid data: ZIP obfuscation does not match the current settings";
  struct Case {
    const char* name;
    PressleZipSettings settings;
    std::filesystem::path previous;
  };
  const Case cases[] = {
      {"obfuscated ZIP, run without obfuscation", settings_at(Conformance::kHigh), disregard},
      {"obfuscated ZIP, balanced run", settings_at(Conformance::kBalanced), disregard},
      {"plain ZIP, obfuscating run", disregard_settings, high},
  };
  for (const Case& c : cases) {
    // PressleZip::create takes ownership of the source, so each case opens its file again.
    const auto zip = PressleZip::create(c.settings, std::move(*PreviousZipSource::open_file(c.previous)), &cipher());
    ASSERT_FALSE(zip.has_value()) << c.name;
    EXPECT_EQ(zip.error().variant(), PressleZipError::Variant::kPreviousZipParse) << c.name;
    EXPECT_EQ(zip.error().text(), mismatch) << c.name;
  }
}

// A ZIP that stores processing times ends with the fingerprint of the
// options it was made with; a later run copies from it only under the same
// fingerprint. One of other options, or one written before fingerprints
// were stored, gives no copies and says why. One whose entries hold no
// processing time gives none anyway: it is read without complaint.
TEST(PressleZipTimes, OnlyAnArchiveOfTheSameOptionsFingerprintGivesCopies) {
  testing::TempDir scratch(/*as_tmpdir=*/true);
  constexpr OptionsFingerprint kFingerprint = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xF0};
  const std::string other_options =
      "The previous ZIP file was made with other options or by another version of Marrowkit";
  const std::string no_fingerprint =
      "The previous ZIP file was made by an earlier version of Marrowkit, which did not record the options it was "
      "made with";
  for (const Conformance level : {Conformance::kHigh, Conformance::kDisregard}) {
    PressleZipSettings settings = settings_at(level);
    settings.options_fingerprint = kFingerprint;
    SCOPED_TRACE(settings.enable_obfuscation ? "disregard" : "high");
    const auto written = scratch.path() / "written.zip";
    write_pack(settings, written);
    Bytes bytes = testing::read_file(written);
    const std::string text = "0102030405060708090a0b0c0d0e0ff0";
    ASSERT_GT(bytes.size(), 22u + text.size());
    EXPECT_EQ(std::string(bytes.end() - 32, bytes.end()), text);
    EXPECT_EQ(u16_at(bytes, bytes.size() - 32 - 2), text.size());  // the end record's comment length

    auto same = create(settings, &written);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->previous_file_count(), pack().size());

    PressleZipSettings other = settings;
    other.options_fingerprint[15] ^= 1;
    const auto refused = PressleZip::create(other, std::move(*PreviousZipSource::open_file(written)), &cipher());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().variant(), PressleZipError::Variant::kPreviousZipNotReusable);
    EXPECT_EQ(refused.error().text(), other_options);

    // As written before: the same records without the comment.
    bytes.resize(bytes.size() - 32);
    bytes[bytes.size() - 2] = 0;
    const auto earlier = scratch.path() / "earlier.zip";
    testing::write_file(earlier, bytes);
    const auto old = PressleZip::create(settings, std::move(*PreviousZipSource::open_file(earlier)), &cipher());
    ASSERT_FALSE(old.has_value());
    EXPECT_EQ(old.error().variant(), PressleZipError::Variant::kPreviousZipNotReusable);
    EXPECT_EQ(old.error().text(), no_fingerprint);
  }

  const auto pedantic = scratch.path() / "pedantic.zip";
  write_pack(settings_at(Conformance::kPedantic), pedantic);
  EXPECT_TRUE(testing::read_layout(testing::read_file(pedantic)).comment.empty());
  auto without_times = create(settings_at(Conformance::kHigh), &pedantic);
  ASSERT_NE(without_times, nullptr);
  for (const TestEntry& entry : pack()) {
    EXPECT_FALSE(without_times->previous_file_pressle_time(entry.name).has_value()) << entry.name;
  }
}

TEST(PressleZipTimes, ObfuscatedArchiveIsReusedByAnObfuscatingRun) {
  testing::TempDir scratch(/*as_tmpdir=*/true);
  PressleZipSettings settings = settings_at(Conformance::kDisregard);
  settings.obfuscation_discretion_percentage = 37;
  settings.size_increasing_obfuscation = true;
  const auto first = scratch.path() / "first.zip";
  write_pack(settings, first);

  auto zip = create(settings, &first);
  ASSERT_NE(zip, nullptr);
  for (const TestEntry& entry : pack()) {
    ASSERT_TRUE(zip->previous_file_pressle_time(entry.name).has_value()) << entry.name;
    const auto copied = zip->add_previous_file(entry.name);
    ASSERT_TRUE(copied.has_value()) << copied.error().text();
  }
  const auto second = scratch.path() / "second.zip";
  finish(*zip, second);
  // The copies carry the forms and the true sizes the checks of a copy
  // read: copied once more, each is intact.
  auto reread = create(settings, &second);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->previous_file_count(), pack().size());
  for (const TestEntry& entry : pack()) {
    const auto copied = reread->add_previous_file(entry.name);
    EXPECT_TRUE(copied.has_value()) << copied.error().text();
  }
  const auto pedantic = scratch.path() / "pedantic.zip";
  write_pack(settings_at(Conformance::kPedantic), pedantic);
  const auto reads = java_reads({pedantic, second});
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[1], reads[0]);
}

// An entry whose stored bytes changed after they were written is not
// copied: the writer says so and adds nothing, so the entry can be made
// anew under its name, and every other entry is copied.
TEST(PressleZipTimes, ADamagedEntryIsNotCopied) {
  testing::TempDir scratch(/*as_tmpdir=*/true);
  const auto pedantic = scratch.path() / "pedantic.zip";
  write_pack(settings_at(Conformance::kPedantic), pedantic);
  PressleZipSettings disregard = settings_at(Conformance::kDisregard);
  disregard.obfuscation_discretion_percentage = 37;
  disregard.size_increasing_obfuscation = true;
  const std::string stored = "assets/minecraft/textures/block/Stone42.PNG";
  const std::string deflated = pack()[2].name;
  for (const PressleZipSettings& settings : {settings_at(Conformance::kHigh), disregard}) {
    SCOPED_TRACE(settings.enable_obfuscation ? "disregard" : "high");
    const auto first = scratch.path() / "first.zip";
    write_pack(settings, first);
    Bytes bytes = testing::read_file(first);
    const auto source = testing::previous_zip_of(bytes);
    const auto read = read_previous_zip(
        *source, {.enable_obfuscation = settings.enable_obfuscation, .zip_prefix = settings.enable_obfuscation},
        cipher);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    ASSERT_TRUE(read->index.at(deflated).compressed);
    for (const std::string& name : {stored, deflated}) {
      const PreviousZipFile& file = read->index.at(name);
      bytes.at(file.data_offset + file.compressed_size / 2) ^= 0x01;
    }
    testing::write_file(first, bytes);

    auto zip = create(settings, &first);
    ASSERT_NE(zip, nullptr);
    for (const TestEntry& entry : pack()) {
      const auto copied = zip->add_previous_file(entry.name);
      if (entry.name != stored && entry.name != deflated) {
        EXPECT_TRUE(copied.has_value()) << copied.error().text();
        continue;
      }
      ASSERT_FALSE(copied.has_value()) << entry.name;
      EXPECT_EQ(copied.error().variant(), PressleZipError::Variant::kDamagedPreviousFile);
      EXPECT_EQ(copied.error().text(), "The entry is damaged in the previous ZIP: " + entry.name);
      testing::ChunkList stream = testing::chunked(entry.data, 1000);
      const auto added = zip->add_file(entry.name, stream, entry.skip_compression, entry.data.size());
      EXPECT_TRUE(added.has_value()) << added.error().text();
    }
    const auto second = scratch.path() / "second.zip";
    finish(*zip, second);
    const auto reads = java_reads({pedantic, second});
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1], reads[0]);
  }
}

// The overwrite argument 0 keeps an ID that the environment already sets. The variable has to be
// in place before the first archive is written, because a null cipher makes the writer fall back
// on the system ID of the process.
TEST(PressleZipTimes, ProcessCipherIsUsedWithoutAnInjectedOne) {
  ::setenv("MARROWKIT_SYSTEM_ID", "{8c1d5f0e-3b7a-4e29-a6d4-91f2c0b8e735}", 0);
  testing::TempDir scratch(/*as_tmpdir=*/true);
  const auto first = scratch.path() / "first.zip";
  write_pack(settings_at(Conformance::kBalanced), first, nullptr);
  ASSERT_TRUE(SystemId::get_if_computed().has_value());
  // Reading back with a null cipher again uses the same ID as the writing did, so the archive is
  // accepted.
  auto zip = create(settings_at(Conformance::kBalanced), &first, nullptr);
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(zip->previous_file_count(), pack().size());
}

}  // namespace
}  // namespace marrowkit

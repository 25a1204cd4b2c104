/*
 * Builds ZIP archives through PressleZip and checks them twice: byte by byte from the parsed
 * layout, and by letting unzip, Python and Java read them. Most tests follow one path: new_zip
 * makes the archive object, add feeds it entries, finish writes the output, and read_layout or an
 * outside reader judges the result. Adding must be over before finish is called, also when several
 * threads add. Other tests swap system calls for failing ones, or drive OutputFileReplacement and
 * add_chunk_to_entry_size directly. Each test works in a temporary directory of its own and often
 * ends by listing it, so that a leftover file fails the test.
 */
#include "src/pressle_zip/pressle_zip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "src/pressle_zip/entry_size.h"
#include "src/pressle_zip/output_file_replacement.h"
#include "src/pressle_zip/tests/zip_test_support.h"
#include "src/util/interruption.h"
#include "src/util/unique_fd.h"
#include "testing/chunk_list.h"
#include "testing/command.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

using testing::Bytes;
using testing::CentralEntry;

// One file to put into an archive. The flag comes last and defaults to false, so that {"name",
// data} is enough for an ordinary entry.
struct TestEntry {
  std::string name;
  Bytes data;
  bool skip_compression = false;
};

// The default spool size is 1 GiB, far more than these tests write; passing 0 or a small size
// exercises spilling. A single Zopfli iteration keeps the runs short, at the price of larger
// output.
PressleZipSettings fast_settings(std::uint64_t spool = std::uint64_t{1} << 30) {
  return {.spool_buffers_size = spool, .zopfli_iterations = 1};
}

// EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, so they cannot be used
// in a function that returns something.
std::unique_ptr<PressleZip> new_zip(const PressleZipSettings& settings) {
  auto zip = PressleZip::create(settings);
  EXPECT_TRUE(zip.has_value());
  return std::move(*zip);
}

// A failed ASSERT leaves this helper but not the test that called it, which goes on without the
// entry. The exact data size goes along as the last argument.
void add(PressleZip& zip, const TestEntry& entry) {
  testing::ChunkList stream = testing::chunked(entry.data);
  const auto added = zip.add_file(entry.name, stream, entry.skip_compression, entry.data.size());
  ASSERT_TRUE(added.has_value()) << added.error().text();
}

// Adds the entries one after another on the calling thread, in the given order, so that two runs
// over the same list can be compared byte for byte. The result is read back from disk and so
// includes whatever finish did to the file.
Bytes write_archive(const PressleZipSettings& settings, const std::vector<TestEntry>& entries,
                    const std::filesystem::path& output) {
  auto zip = new_zip(settings);
  for (const TestEntry& entry : entries) add(*zip, entry);
  const auto finished = zip->finish(output);
  EXPECT_TRUE(finished.has_value()) << finished.error().text();
  return testing::read_file(output);
}

// Keyed by name, so the order of entries in the archive plays no part in the comparison. Names
// must be unique: a repeated one would keep just its last data.
std::map<std::string, std::string> expected_reads(const std::vector<TestEntry>& entries) {
  std::map<std::string, std::string> reads;
  for (const TestEntry& entry : entries) reads[entry.name] = testing::size_and_crc(entry.data);
  return reads;
}

// Comparing whole maps catches missing, extra and altered entries alike. A machine without Java
// fails the test instead of skipping the check.
void expect_java_reads(const std::filesystem::path& zip, const std::vector<TestEntry>& entries) {
  const auto reads = testing::java_read_entries(zip);
  ASSERT_TRUE(reads.has_value()) << "no Java runtime (scripts/install-deps installs one)";
  EXPECT_EQ(*reads, expected_reads(entries));
}

// testzip() reads every member, checks its CRC and returns None when all are good, so four sound
// entries print "None 4". The count catches entries that are missing altogether. Standard error is
// merged in, so that a Python traceback shows up in the failure message.
void expect_python_reads(const std::filesystem::path& zip, std::size_t entries) {
  const testing::CommandResult result = testing::run_command(
      "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); print(z.testzip(), len(z.infolist()))' " +
      testing::shell_quote(zip.string()) + " 2>&1");
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_EQ(result.output, "None " + std::to_string(entries) + "\n");
}

// The reference points into `layout`, which must outlive it and hold at least one entry: an
// unknown name is reported as a failure and answered with the first entry, so that the caller can
// carry on.
const CentralEntry& entry_named(const testing::ArchiveLayout& layout, std::string_view name) {
  for (const auto& entry : layout.entries) {
    if (entry.name == name) return entry;
  }
  ADD_FAILURE() << "no entry " << name;
  return layout.entries.front();
}

TEST(PressleZip, ArchiveIsReadByUnzipPythonAndJavaWhereverItSpools) {
  testing::TempDir directory(/*as_tmpdir=*/true);
  // One entry for each outcome: nothing to compress, data that does not shrink, data that does,
  // and a name that needs the UTF-8 flag.
  const std::vector<TestEntry> entries = {
      {"empty.txt", {}},
      {"sounds/noise.bin", testing::random_bytes(20'000, 1)},
      {"models/big.json", testing::letter_noise(1'500'000, 2)},
      {"textures/\xC3\xB6lfarbe_\xE6\x97\xA5\xE6\x9C\xAC.txt", testing::bytes_of("non-ASCII name, short text")},
  };
  const auto in_memory = directory.path() / "in-memory.zip";
  const auto spilled = directory.path() / "spilled.zip";
  const Bytes bytes = write_archive(fast_settings(), entries, in_memory);
  // Every buffer spills at its first write; the archive is the same.
  EXPECT_EQ(write_archive(fast_settings(0), entries, spilled), bytes);

  const testing::ArchiveLayout layout = testing::read_layout(bytes);
  ASSERT_EQ(layout.entries.size(), entries.size());
  EXPECT_EQ(layout.local_headers, entries.size());
  EXPECT_FALSE(layout.has_zip64_records);
  struct Expected {
    std::string_view name;
    std::uint16_t method;
    std::uint16_t version_needed;
    std::uint16_t flags;
  };
  // Method 0 is stored and 8 is deflate. The version needed is ten times the ZIP version, so 10
  // means 1.0 and 20 means 2.0, the first with deflate. Flag 0x0800 is bit 11, which marks the
  // name as UTF-8; the three ASCII names go without it.
  for (const Expected e : {Expected{"empty.txt", 0, 10, 0}, Expected{"sounds/noise.bin", 0, 10, 0},
                           Expected{"models/big.json", 8, 20, 0}, Expected{entries[3].name, 0, 10, 0x0800}}) {
    const CentralEntry& entry = entry_named(layout, e.name);
    EXPECT_EQ(entry.method, e.method) << e.name;
    EXPECT_EQ(entry.version_needed, e.version_needed) << e.name;
    EXPECT_EQ(entry.flags, e.flags) << e.name;
    // No processing times stored: 1980-01-01 00:00:00.
    EXPECT_EQ(entry.date_field, 0x00210000u) << e.name;
  }
  // A loose bound: 1,500,000 bytes must shrink by more than a third, without tying the test to the
  // exact output of the encoder.
  EXPECT_LT(entry_named(layout, "models/big.json").compressed_size, 1'000'000u);

  const testing::CommandResult unzip = testing::run_command("unzip -tq " + testing::shell_quote(in_memory) + " 2>&1");
  EXPECT_EQ(unzip.exit_status, 0) << unzip.output;
  expect_python_reads(in_memory, entries.size());
  expect_java_reads(in_memory, entries);
  // Just the two archives may remain; a spool file left behind with a name in this directory would
  // show up here.
  EXPECT_EQ(directory.entries(), (std::vector<std::string>{"in-memory.zip", "spilled.zip"}));
}

TEST(PressleZip, StoresWhenCompressionIsOffSkippedOrNotStrictlySmaller) {
  testing::TempDir directory;
  struct Case {
    std::uint8_t iterations;
    bool skip_compression;
    Bytes data;
    std::uint16_t method;
  };
  const Bytes compressible = testing::letter_noise(4000, 5);
  // Deflate is expected in the first case alone. The others are stored because iterations are 0,
  // because the entry asks to skip compression, because random bytes do not get smaller, and
  // because nothing is smaller than zero bytes.
  const Case cases[] = {
      {1, false, compressible, 8}, {0, false, compressible, 0},
      {1, true, compressible, 0},  {1, false, testing::random_bytes(4000, 6), 0},
      {1, false, {}, 0},
  };
  for (const Case& c : cases) {
    PressleZipSettings settings = fast_settings();
    settings.zopfli_iterations = c.iterations;
    const Bytes zip = write_archive(settings, {{"f", c.data, c.skip_compression}}, directory.path() / "out.zip");
    const testing::ArchiveLayout layout = testing::read_layout(zip);
    ASSERT_EQ(layout.entries.size(), 1u);
    const CentralEntry& entry = layout.entries[0];
    // The iteration count is a uint8_t, which a stream would print as a character; int{} makes it
    // a number.
    EXPECT_EQ(entry.method, c.method) << int{c.iterations} << " " << c.skip_compression << " " << c.data.size();
    EXPECT_EQ(entry.crc32, testing::crc32_of(c.data));
    EXPECT_EQ(entry.uncompressed_size, c.data.size());
    // Stored data is a plain copy, so both sizes must agree. For deflate the size depends on the
    // encoder and is left open.
    if (c.method == 0) {
      EXPECT_EQ(entry.compressed_size, c.data.size());
    }
  }
}

// Same length and CRC-32 as `data`, other bytes: the CRC of a fixed length
// is affine in the message bits, so 33 single-bit flips are linearly
// dependent, and a dependent set flipped together keeps the CRC.
Bytes crc_twin(const Bytes& data) {
  // The CRC of an all-zero message is the constant part of the affine map. XORing it away leaves a
  // linear function of the flipped bits, so the images of single flips can be combined by XOR.
  // `data` needs at least 5 bytes, since bit 32 lies in byte 4.
  const Bytes zeros(data.size(), 0);
  const std::uint32_t zero_crc = testing::crc32_of(zeros);
  // Each pair keeps the rule that `first` is the CRC change caused by flipping the bits set in
  // `second`. No two images share their highest set bit.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> basis;  // reduced image, flipped bits
  // Images have 32 bits, so at most 32 of them can be independent; by the 33rd flip at the latest,
  // one reduces to zero.
  for (std::size_t bit = 0; bit < 33; ++bit) {
    Bytes flip = zeros;
    // Bit 9, for example, is mask 0x02 in byte 1.
    flip[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    std::uint32_t image = testing::crc32_of(flip) ^ zero_crc;
    std::uint64_t bits = std::uint64_t{1} << bit;
    for (const auto& [basis_image, basis_bits] : basis) {
      // The XOR gives a smaller number exactly when `image` has the highest bit of `basis_image`
      // set. With image 0110, basis 0100 gives 0010 and is applied; basis 1000 would give 1110 and
      // is passed over.
      if ((image ^ basis_image) < image) {
        image ^= basis_image;
        bits ^= basis_bits;
      }
    }
    // A zero image means that the flips in `bits` cancel out in the CRC. `bits` is not empty: it
    // holds the current bit, which no earlier basis entry contains, so the twin does differ from
    // `data`.
    if (image == 0) {
      Bytes twin = data;
      for (std::size_t b = 0; b < 33; ++b) {
        if ((bits >> b) & 1) twin[b / 8] ^= static_cast<std::uint8_t>(1u << (b % 8));
      }
      return twin;
    }
    // The order must stay descending. Once a high bit has been cleared, the smaller images that
    // follow cannot set it again, so one pass over the basis is a full reduction.
    basis.emplace_back(image, bits);
    std::sort(basis.begin(), basis.end(), std::greater<>());
  }
  ADD_FAILURE() << "no dependent set";
  return data;
}

TEST(PressleZip, DeduplicationSharesTheLocalHeaderOfIdenticalStoredBytesOnly) {
  testing::TempDir directory;
  const Bytes text = testing::letter_noise(3000, 7);
  const Bytes twin = crc_twin(text);
  ASSERT_NE(twin, text);
  ASSERT_EQ(testing::crc32_of(twin), testing::crc32_of(text));
  // The twins skip compression, so that their stored bytes agree in length and CRC-32 and differ
  // in content alone. Deflated, they could already be told apart by size.
  const std::vector<TestEntry> entries = {
      {"a.txt", text, true},
      {"copy/b.txt", text, true},
      {"twin.txt", twin, true},
      {"e1", {}},
      {"e2", {}},
      {"c1.json", testing::letter_noise(5000, 8)},
      {"c2.json", testing::letter_noise(5000, 8)},
  };
  struct Case {
    bool deduplication;
    std::size_t local_headers;
  };
  // Without deduplication each of the 7 entries has its own local header. With it 4 remain: one
  // for a.txt and copy/b.txt, one for twin.txt, one for e1 and e2, and one for c1.json and
  // c2.json.
  for (const Case c : {Case{false, 7}, Case{true, 4}}) {
    PressleZipSettings settings = fast_settings();
    settings.enable_deduplication = c.deduplication;
    const auto output = directory.path() / "out.zip";
    const testing::ArchiveLayout layout = testing::read_layout(write_archive(settings, entries, output));
    ASSERT_EQ(layout.entries.size(), entries.size());
    EXPECT_EQ(layout.local_headers, c.local_headers);
    const auto offset = [&](std::string_view name) { return entry_named(layout, name).local_header_offset; };
    // Comparing with the setting checks both directions: equal data shares an offset when
    // deduplication is on, and must not when it is off.
    EXPECT_EQ(offset("a.txt") == offset("copy/b.txt"), c.deduplication);
    EXPECT_EQ(offset("e1") == offset("e2"), c.deduplication);
    EXPECT_EQ(offset("c1.json") == offset("c2.json"), c.deduplication);
    // Must hold in both cases. A match on length and CRC alone would give twin.txt the content of
    // a.txt.
    EXPECT_NE(offset("twin.txt"), offset("a.txt"));
    EXPECT_EQ(entry_named(layout, "c2.json").method, 8);
    // Python and unzip refuse a local header whose name differs from the
    // central directory's; the game's reader goes by the central directory.
    expect_java_reads(output, entries);
  }
}

TEST(PressleZip, ASecondFileWithTheSameNameFailsAndWritesNothing) {
  testing::TempDir directory;
  for (const bool deduplication : {false, true}) {
    PressleZipSettings settings = fast_settings();
    settings.enable_deduplication = deduplication;
    auto zip = new_zip(settings);
    add(*zip, {"a.txt", testing::bytes_of("first")});
    // The same content is refused as well as a different one, so deduplication must not quietly
    // turn a repeated path into a shared entry.
    for (const Bytes& data : {testing::bytes_of("first"), testing::bytes_of("second")}) {
      testing::ChunkList stream = testing::chunked(data);
      const auto added = zip->add_file("a.txt", stream, false, data.size());
      ASSERT_FALSE(added.has_value());
      EXPECT_EQ(added.error().variant(), PressleZipError::Variant::kDuplicatePath);
      EXPECT_EQ(added.error().text(), "Tried to add a file with the same path twice: a.txt");
    }
    // A refused add must leave the archive usable: this entry still goes in and finish still
    // succeeds.
    add(*zip, {"b.txt", testing::bytes_of("still usable")});
    ASSERT_TRUE(zip->finish(directory.path() / "out.zip").has_value());
    const testing::ArchiveLayout layout = testing::read_layout(testing::read_file(directory.path() / "out.zip"));
    EXPECT_EQ(layout.entries.size(), 2u);
    // The two contents differ, so there are two local headers with deduplication on as well. The
    // CRC below shows that the first a.txt was kept.
    EXPECT_EQ(layout.local_headers, 2u);
    EXPECT_EQ(entry_named(layout, "a.txt").crc32, testing::crc32_of(testing::bytes_of("first")));
  }
}

// Line kinds yield an empty chunk for an empty last line; its bytes have no
// buffer at all.
TEST(PressleZip, EmptyChunksLeaveTheChecksumAlone) {
  testing::TempDir directory;
  auto zip = new_zip(fast_settings());
  const std::vector<std::uint8_t> ab = testing::bytes_of("ab");
  const std::vector<std::uint8_t> cd = testing::bytes_of("cd");
  // Empty chunks stand at the start, in the middle and at the end. If the middle one restarted the
  // checksum, the result would be the CRC of "cd" instead of "abcd".
  testing::ChunkList chunks({{}, ab, {}, cd, {}});
  ASSERT_TRUE(zip->add_file("x.mcfunction", chunks, true, 4).has_value());
  ASSERT_TRUE(zip->finish(directory.path() / "out.zip").has_value());
  const testing::ArchiveLayout layout = testing::read_layout(testing::read_file(directory.path() / "out.zip"));
  ASSERT_EQ(layout.entries.size(), 1u);
  EXPECT_EQ(layout.entries[0].crc32, testing::crc32_of(testing::bytes_of("abcd")));
}

TEST(PressleZip, Zip64RecordsStartAbove65535Entries) {
  testing::TempDir directory;
  // The end record counts entries in 16 bits. 65535 (0xFFFF) still fits, though it is also the
  // value that points a reader to the ZIP64 record; 65536 does not fit.
  for (const std::size_t count : {std::size_t{65535}, std::size_t{65536}}) {
    auto zip = new_zip(fast_settings());
    for (std::size_t i = 0; i < count; ++i) {
      testing::ChunkList empty({});
      ASSERT_TRUE(zip->add_file("e/" + std::to_string(i), empty, false, 0).has_value());
    }
    const auto output = directory.path() / "many.zip";
    ASSERT_TRUE(zip->finish(output).has_value());
    const testing::ArchiveLayout layout = testing::read_layout(testing::read_file(output));
    EXPECT_EQ(layout.has_zip64_records, count > 0xFFFF) << count;
    // Both archives carry 0xFFFF here, the first as its true count and the second as the ZIP64
    // marker. A reader has to look for the ZIP64 records to tell them apart, which the reopening
    // below puts to the test.
    EXPECT_EQ(layout.end_record_total_entries, 0xFFFF) << count;
    EXPECT_EQ(layout.entries.size(), count);
    if (count > 0xFFFF) {
      expect_python_reads(output, count);
    }
    auto reread = PressleZip::create(fast_settings(), std::move(*PreviousZipSource::open_file(output)));
    ASSERT_TRUE(reread.has_value()) << reread.error().text();
    EXPECT_EQ((*reread)->previous_file_count(), count);
  }
  // Tuned end records add to the counts, and take the ZIP64 form for it.
  PressleZipSettings obfuscating = fast_settings();
  obfuscating.enable_obfuscation = true;
  obfuscating.obfuscation_discretion_percentage = 100;
  auto zip = new_zip(obfuscating);
  // The same 65535 entries did without ZIP64 records under the plain settings above.
  for (std::size_t i = 0; i < 0xFFFF; ++i) {
    testing::ChunkList empty({});
    ASSERT_TRUE(zip->add_file("e/" + std::to_string(i), empty, false, 0).has_value());
  }
  const auto output = directory.path() / "tuned.zip";
  ASSERT_TRUE(zip->finish(output).has_value());
  const Bytes tuned = testing::read_file(output);
  // The last 42 bytes are the 20-byte ZIP64 locator, which starts with "PK" 6 7, and the 22-byte
  // end record. The size check comes first because the iterators below step back 42 bytes from the
  // end.
  ASSERT_GE(tuned.size(), 42u);
  EXPECT_EQ(Bytes(tuned.end() - 42, tuned.end() - 38), (Bytes{'P', 'K', 6, 7}));
  auto reread = PressleZip::create(obfuscating, std::move(*PreviousZipSource::open_file(output)));
  ASSERT_TRUE(reread.has_value()) << reread.error().text();
  // Reading the archive back must give the true number of files, not the raised one.
  EXPECT_EQ((*reread)->previous_file_count(), 0xFFFFu);
}

TEST(PressleZip, AnEmptyArchiveIsTheEndRecordAlone) {
  testing::TempDir directory;
  auto zip = new_zip(fast_settings());
  ASSERT_TRUE(zip->finish(directory.path() / "empty.zip").has_value());
  // An end record without a comment is 22 bytes long: the signature "PK" 5 6, then counts, sizes
  // and offsets that are all zero here.
  Bytes expected(22, 0);
  expected[0] = 0x50, expected[1] = 0x4B, expected[2] = 0x05, expected[3] = 0x06;
  EXPECT_EQ(testing::read_file(directory.path() / "empty.zip"), expected);
}

TEST(PressleZip, ConcurrentAddsFromManyThreadsAllLand) {
  testing::TempDir directory;
  // 64 KiB is well below the 480,000 bytes or more that the entries hold before compression, so
  // the threads compete for the spool budget.
  PressleZipSettings settings = fast_settings(64 * 1024);
  settings.enable_deduplication = true;
  auto zip = new_zip(settings);
  constexpr std::size_t kThreads = 8;
  constexpr std::size_t kPerThread = 30;
  std::vector<TestEntry> entries;
  for (std::size_t i = 0; i < kThreads * kPerThread; ++i) {
    // Length and seed repeat after 7 x 11 = 77 entries, so 0, 77, 154 and 231 have equal data.
    // Threads 0, 5, 2 and 7 add them, which makes deduplication meet equal content from different
    // threads.
    entries.push_back({"f/" + std::to_string(i), testing::letter_noise(2000 + 500 * (i % 7), i % 11)});
  }
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while workers run. Each worker takes
    // every eighth entry starting at its own number, so no entry is added twice, and the shared
    // vector is no longer modified.
    workers.emplace_back([&, t] {
      for (std::size_t i = t; i < kThreads * kPerThread; i += kThreads) add(*zip, entries[i]);
    });
  }
  // Joining first guarantees that every add has returned before finish runs.
  for (auto& worker : workers) worker.join();
  const auto output = directory.path() / "out.zip";
  ASSERT_TRUE(zip->finish(output).has_value());
  expect_java_reads(output, entries);
}

TEST(PressleZip, AFailureWhileFinishingLeavesThePreviousOutputIntact) {
  testing::TempDir directory;
  const auto output = directory.path() / "pack.zip";
  const Bytes previous = testing::bytes_of("the previous run's archive");
  // The generic parameter pack lets one lambda stand in for write, fsync, link and rename,
  // whatever their arguments. It fails as a system call does, with -1 and errno set.
  const auto fail_with = [](int code) {
    return [code](auto...) {
      errno = code;
      return -1;
    };
  };
  struct Case {
    std::string_view what;
    std::function<void(OutputFileCalls&)> inject;
    std::string error;
  };
  // One case for each step of putting the output in place. A write that returns 0 sets no errno,
  // so it has a message of its own.
  const Case cases[] = {
      {"write fails", [&](OutputFileCalls& calls) { calls.write = fail_with(ENOSPC); },
       "I/O error: " + IoError::from_errno(ENOSPC).text()},
      {"write makes no progress",
       [](OutputFileCalls& calls) { calls.write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; },
       "I/O error: failed to write whole buffer"},
      {"sync fails", [&](OutputFileCalls& calls) { calls.fsync = fail_with(EIO); },
       "I/O error: " + IoError::from_errno(EIO).text()},
      {"close fails",
       [&](OutputFileCalls& calls) {
         // The descriptor is really closed before the failure is reported, so the test does not
         // leak it.
         calls.close = [](int fd) {
           ::close(fd);
           errno = EIO;
           return -1;
         };
       },
       "I/O error: " + IoError::from_errno(EIO).text()},
      {"naming fails", [&](OutputFileCalls& calls) { calls.link = fail_with(EMLINK); },
       "I/O error: " + IoError::from_errno(EMLINK).text()},
      {"rename fails", [&](OutputFileCalls& calls) { calls.rename = fail_with(EXDEV); },
       "I/O error: " + IoError::from_errno(EXDEV).text()},
  };
  for (const Case& c : cases) {
    // Every case starts again from the old archive, so that one case cannot hide the damage done
    // by another.
    testing::write_file(output, previous);
    auto zip = new_zip(fast_settings());
    add(*zip, {"a.txt", testing::letter_noise(3000, 9)});
    // Starts from the real system calls and replaces just the one under test, so the steps before
    // it really happen.
    OutputFileCalls calls = OutputFileCalls::system();
    c.inject(calls);
    const auto finished = zip->finish(output, calls);
    ASSERT_FALSE(finished.has_value()) << c.what;
    EXPECT_EQ(finished.error().text(), c.error) << c.what;
    EXPECT_EQ(testing::read_file(output), previous) << c.what;
    // The old archive must be the sole name left: no temporary file may survive a failure.
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"pack.zip"}) << c.what;
  }

  // Short writes are continued: the new archive replaces the old one.
  OutputFileCalls calls = OutputFileCalls::system();
  // Rounding up keeps the result above 0 for any non-empty rest, since 0 would count as no
  // progress. Five bytes go out as 3, 1 and 1.
  calls.write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, (size + 1) / 2); };
  const std::vector<TestEntry> entries = {{"a.txt", testing::letter_noise(3000, 9)}};
  auto zip = new_zip(fast_settings());
  add(*zip, entries[0]);
  ASSERT_TRUE(zip->finish(output, calls).has_value());
  EXPECT_EQ(directory.entries(), std::vector<std::string>{"pack.zip"});
  expect_python_reads(output, 1);
}

TEST(PressleZip, AnOutputPathThatIsALinkReplacesTheFileItPointsAt) {
  testing::TempDir directory;
  const auto target = directory.path() / "real.zip";
  const auto link = directory.path() / "pack.zip";
  testing::write_file(target, testing::bytes_of("old"));
  // The target is relative, so it is resolved from the directory of the link and not from the
  // working directory.
  std::filesystem::create_symlink("real.zip", link);
  auto zip = new_zip(fast_settings());
  add(*zip, {"a.txt", testing::bytes_of("new")});
  ASSERT_TRUE(zip->finish(link).has_value());
  // Renaming onto the link's own path would turn pack.zip into a regular file and leave real.zip
  // with its old content; these checks rule out both.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  expect_python_reads(target, 1);
  EXPECT_EQ(directory.entries(), (std::vector<std::string>{"pack.zip", "real.zip"}));
}

// A link to a file that does not exist yet is written through: the file
// it names is created, the link stays.
TEST(PressleZip, AnOutputPathThatIsADanglingLinkCreatesTheFileItNames) {
  testing::TempDir directory;
  const auto link = directory.path() / "pack.zip";
  std::filesystem::create_symlink("out/real.zip", link);
  // The directory exists but real.zip does not: the missing file gets created, whereas a missing
  // directory is an error (see AMissingOutputDirectoryFailsWithTheSystemsError).
  std::filesystem::create_directory(directory.path() / "out");
  auto zip = new_zip(fast_settings());
  add(*zip, {"a.txt", testing::bytes_of("new")});
  ASSERT_TRUE(zip->finish(link).has_value());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  expect_python_reads(directory.path() / "out" / "real.zip", 1);
  EXPECT_EQ(directory.entries(), (std::vector<std::string>{"out", "pack.zip"}));
}

// The atomic replacement is for regular files: a FIFO, a character device
// or a link to one is opened and written as it is, never replaced.
TEST(PressleZip, AnOutputThatIsNoRegularFileIsWrittenInPlace) {
  testing::TempDir directory;
  const auto fifo = directory.path() / "pipe.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto through_fifo = directory.path() / "to-pipe.zip";
  std::filesystem::create_symlink("pipe.zip", through_fifo);
  for (const auto& output : {fifo, through_fifo}) {
    // Opening a FIFO for writing blocks until someone opens it for reading, so finish has to run
    // while a reader is at the other end.
    const std::string received = testing::read_fifo_while(output, [&] {
      auto zip = new_zip(fast_settings());
      add(*zip, {"a.txt", testing::bytes_of("through a pipe")});
      const auto finished = zip->finish(output);
      EXPECT_TRUE(finished.has_value()) << finished.error().text();
      // Output written in place also counts as replaced once finish has succeeded.
      EXPECT_EQ(take_over_for_interruption().output_state(), OutputState::kReplaced);
    });
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << output;
    // Python's zipfile needs to seek, which a pipe cannot do, so the received bytes are first put
    // into a regular file. It is removed again to keep the final directory listing exact.
    const auto copy = directory.path() / "received";
    testing::write_file(copy, testing::byte_span(received));
    expect_python_reads(copy, 1);
    std::filesystem::remove(copy);
  }

  // A null device of our own (making one needs the right to).
  const auto device = directory.path() / "null.zip";
  // Device 1, 3 is the null device on Linux. Where it cannot be made, the test is reported as
  // skipped, but the FIFO checks above have already run.
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no character device can be made here: " << std::strerror(errno);
  }
  const auto through_device = directory.path() / "to-null.zip";
  std::filesystem::create_symlink("null.zip", through_device);
  for (const auto& output : {device, through_device}) {
    auto zip = new_zip(fast_settings());
    add(*zip, {"a.txt", testing::bytes_of("into nothing")});
    ASSERT_TRUE(zip->finish(output).has_value()) << output;
    EXPECT_TRUE(std::filesystem::is_character_file(device)) << output;
  }
  EXPECT_EQ(directory.entries(), (std::vector<std::string>{"null.zip", "pipe.zip", "to-null.zip", "to-pipe.zip"}));
}

// Until the output is put in place it has no name in any directory: an
// interruption in any phase leaves nothing behind. Where only a named
// temporary file can be made, it is registered for removal.
TEST(OutputFileReplacement, LeavesNoNamedFileUntilItIsInPlace) {
  testing::TempDir directory;
  const auto output = directory.path() / "pack.zip";
  testing::write_file(output, testing::bytes_of("previous"));
  {
    // The enclosing block destroys this replacement before the named-only variant below begins.
    auto replacement = OutputFileReplacement::create(output);
    ASSERT_TRUE(replacement.has_value()) << replacement.error().text();
    ASSERT_TRUE(replacement->write_all(testing::bytes_of("new")).has_value());
    // The new data is already written, yet the directory shows just the old archive, because the
    // file gets its name at commit.
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"pack.zip"});
    EXPECT_EQ(take_over_for_interruption().output_state(), OutputState::kUntouched);
    ASSERT_TRUE(replacement->commit().has_value());
    EXPECT_EQ(take_over_for_interruption().output_state(), OutputState::kReplaced);
  }
  EXPECT_EQ(testing::read_file(output), testing::bytes_of("new"));
  EXPECT_EQ(directory.entries(), std::vector<std::string>{"pack.zip"});

  // Forces the form with a named temporary file, also where O_TMPFILE works. It is not committed,
  // so "newer" must never reach pack.zip.
  auto named = OutputFileReplacement::create(output, OutputFileCalls::system(), TemporaryFileMethod::kNamedOnly);
  ASSERT_TRUE(named.has_value()) << named.error().text();
  ASSERT_TRUE(named->write_all(testing::bytes_of("newer")).has_value());
  // The archive and the temporary file, which is visible in this form and therefore has to be
  // removed on an interruption.
  EXPECT_EQ(directory.entries().size(), 2u);
  // What the front end does on an interrupting signal.
  { const InterruptionTakeover takeover = take_over_for_interruption(); }
  EXPECT_EQ(directory.entries(), std::vector<std::string>{"pack.zip"});
  EXPECT_EQ(testing::read_file(output), testing::bytes_of("new"));
}

TEST(PressleZip, AReplacedOutputKeepsThePermissionsOfTheFileItReplaces) {
  testing::TempDir directory;
  const auto output = directory.path() / "pack.zip";
  // Neither mode is the 0600 of the temporary files, and with two different values no fixed mode
  // could pass.
  for (const auto permissions : {std::filesystem::perms(0640), std::filesystem::perms(0604)}) {
    testing::write_file(output, testing::bytes_of("old"));
    // Set explicitly, because the mode of a newly created file depends on the umask.
    std::filesystem::permissions(output, permissions);
    auto zip = new_zip(fast_settings());
    add(*zip, {"a.txt", testing::bytes_of("new")});
    ASSERT_TRUE(zip->finish(output).has_value());
    EXPECT_EQ(std::filesystem::status(output).permissions(), permissions);
    // Without this check, an output left untouched would pass, since it still has its old
    // permissions.
    EXPECT_NE(testing::read_file(output), testing::bytes_of("old"));
  }
}

TEST(PressleZip, AMissingOutputDirectoryFailsWithTheSystemsError) {
  testing::TempDir directory;
  auto zip = new_zip(fast_settings());
  const auto finished = zip->finish(directory.path() / "missing" / "pack.zip");
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(finished.error().text(), "I/O error: " + IoError::from_errno(ENOENT).text());
  EXPECT_TRUE(directory.entries().empty());
}

TEST(PressleZip, EntrySizesUpTo4GiBMinusOneAreAccepted) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    std::uint32_t size;
    std::size_t chunk;
    std::optional<std::string_view> error;
  };
  // The limit is 4,294,967,295: one less plus 1 reaches it and is accepted, as is adding 0 at the
  // limit. Adding 1 there exceeds the sum, while a chunk of 4,294,967,296 bytes does not even fit
  // in 32 bits and gets a different error.
  const Case cases[] = {
      {0, kMax, std::nullopt},
      {kMax - 1, 1, std::nullopt},
      {kMax, 0, std::nullopt},
      {kMax, 1, "A file size exceeds the 4 GiB limit"},
      {0, std::size_t{kMax} + 1,
       "Tried to handle a value that is off limits: out of range integral type conversion attempted. Is a file too "
       "big?"},
  };
  for (const Case& c : cases) {
    // A copy, because the call updates the size in place and the checks below still need the
    // starting value.
    std::uint32_t size = c.size;
    const auto added = add_chunk_to_entry_size(size, c.chunk);
    EXPECT_EQ(added.has_value(), !c.error) << c.size << " + " << c.chunk;
    if (added) {
      EXPECT_EQ(size, c.size + c.chunk);
    } else {
      EXPECT_EQ(added.error().text(), *c.error);
      // A refused chunk must leave the running size as it was.
      EXPECT_EQ(size, c.size);
    }
  }
}

}  // namespace
}  // namespace marrowkit

/*
 * Checks how the engine rewrites ZIP header fields and entry names before they are written, and
 * the random generator behind its choices. Each thread has one generator, seeded by the first
 * value passed to a draw. Tests that predict drawn values therefore run on a fresh thread and step
 * a second generator with the same seed through the same number of draws in the same order. The
 * percentage given to the engine selects between blanking records (0) and adjusting them with
 * drawn values (100). The last test covers the name rewriting alone.
 */
#include "src/pressle_zip/obfuscation_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "src/pressle_zip/obfuscation_rng.h"

namespace marrowkit {
namespace {

using Mode = ObfuscationEngine::Mode;

// Tests fill this by position, so the order of the fields matters: date, CRC, compressed size,
// uncompressed size, then the two flags.
struct HeaderValues {
  std::uint32_t date_field, crc32, compressed_size, uncompressed_size;
  bool compressed, zero_version_needed;
};

LocalFileHeader local_header(std::string name, HeaderValues v) {
  return {.name = std::move(name),
          .date_field = v.date_field,
          .crc32 = v.crc32,
          .compressed_size = v.compressed_size,
          .uncompressed_size = v.uncompressed_size,
          .compressed = v.compressed,
          .zero_version_needed = v.zero_version_needed};
}

CentralDirectoryHeader central_header(std::uint64_t local_header_offset, std::uint32_t crc32,
                                      std::uint32_t compressed_size, std::uint32_t uncompressed_size, bool compressed) {
  // Fields not set here keep their defaults, which lets the tests see which of them the engine
  // changes.
  CentralDirectoryHeader header;
  header.local_header_offset = local_header_offset;
  header.name = "name";
  header.crc32 = crc32;
  header.compressed_size = compressed_size;
  header.uncompressed_size = uncompressed_size;
  header.compressed = compressed;
  return header;
}

// The end of a central directory of 3 entries, 100 bytes from
// `directory_offset`, right before the ZIP64 end record's place.
EndOfCentralDirectory end_of_three_entries(std::uint64_t directory_offset) {
  return {.entries_on_this_disk = 3,
          .total_entries = 3,
          .central_directory_size = 100,
          .central_directory_offset = directory_offset,
          .zip64_end_record_offset = directory_offset + 100};
}

// Runs `body` on a thread of its own, whose generator is still unseeded.
void on_fresh_thread(const std::function<void()>& body) {
  // Joining at once means that whatever the body captures by reference outlives the thread.
  std::thread(body).join();
}

TEST(ObfuscationRng, SplitMix64AndXoshiroSeeding) {
  std::uint64_t state = 0;
  EXPECT_EQ(splitmix64_next(state), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(splitmix64_next(state), 0x6E789E6AA1B965F4ull);
  const auto generator = Xoshiro128Plus::from_seed(0);
  // Each 64-bit output supplies two state words, low half first: 0xE220A8397B1DCDAF becomes
  // 0x7B1DCDAF, 0xE220A839.
  EXPECT_EQ(generator.state(), (std::array<std::uint32_t, 4>{0x7B1DCDAF, 0xE220A839, 0xA1B965F4, 0x6E789E6A}));
}

TEST(ObfuscationRng, ThreadSeedsOnFirstDrawAndIgnoresLaterSeeds) {
  on_fresh_thread([] {
    Xoshiro128Plus expected = Xoshiro128Plus::from_seed(1234);
    EXPECT_EQ(obfuscation_draw(1234), expected.next());
    // The arguments 99 and 0 have no effect: the sequence started by 1234 simply goes on.
    EXPECT_EQ(obfuscation_draw(99), expected.next());
    EXPECT_EQ(obfuscation_draw(0), expected.next());
  });
}

TEST(ObfuscationEngine, OffChangesNothingAndDrawsNothing) {
  on_fresh_thread([] {
    for (const bool size_increasing : {false, true}) {
      // The percentage of 100 must not matter while the mode is off.
      const ObfuscationEngine engine(size_increasing, Mode::kOff, 100);
      LocalFileHeader local = local_header("a/B.png", {0x00210000, 0xCAFEBABE, 10, 20, true, false});
      engine.obfuscate_local_file_header(local);
      EXPECT_EQ(local.name, "a/B.png");
      EXPECT_EQ(local.crc32, 0xCAFEBABEu);
      EXPECT_FALSE(local.zero_version_needed);
      CentralDirectoryHeader central = central_header(8, 0xCAFEBABE, 10, 20, true);
      engine.obfuscate_central_directory_header(central);
      EXPECT_EQ(central.local_header_offset, 8u);
      EXPECT_EQ(central.uncompressed_size, 20u);
      EXPECT_FALSE(central.spoof_version_made_by);
      EndOfCentralDirectory end = end_of_three_entries(50);
      engine.obfuscate_end_of_central_directory(end);
      EXPECT_EQ(end.total_entries, 3u);
      EXPECT_EQ(end.number_of_this_disk, 0);
      EXPECT_FALSE(engine.zip_prefix(0).has_value());
      EXPECT_FALSE(engine.writes_prefix());
    }
    // Had any call above drawn a number, the thread would already be seeded and this draw would
    // not match a generator seeded with 77.
    Xoshiro128Plus expected = Xoshiro128Plus::from_seed(77);
    EXPECT_EQ(obfuscation_draw(77), expected.next());  // the thread was never seeded
  });
}

TEST(ObfuscationEngine, DiscretionZeroBlanksEveryRecord) {
  for (const Mode mode : {Mode::kOn, Mode::kOnWithJava8Workaround}) {
    const ObfuscationEngine engine(false, mode, 0);
    // The rounds go through different draws, yet at percentage 0 the outcome must stay the same.
    for (std::uint32_t crc = 0; crc < 50; ++crc) {
      LocalFileHeader local = local_header("assets/x/textures/a.png", {0x12345678, crc, 10, 20, true, false});
      engine.obfuscate_local_file_header(local);
      EXPECT_EQ(local.date_field, 0u);
      EXPECT_EQ(local.crc32, 0u);
      EXPECT_EQ(local.compressed_size, 0u);
      EXPECT_EQ(local.uncompressed_size, 0u);
      EXPECT_FALSE(local.compressed);
      EXPECT_TRUE(local.zero_version_needed);
      EXPECT_EQ(local.name, "");

      CentralDirectoryHeader central = central_header(4096, crc, 10, 20, true);
      engine.obfuscate_central_directory_header(central);
      EXPECT_EQ(central.uncompressed_size, 0xFFFFFF7Fu);
      EXPECT_EQ(central.disk_number_start, 0xFFFF);
      // The CRC is XORed with a fixed mask, so applying the mask again gives the real value back.
      // In the local header it is zeroed instead.
      EXPECT_EQ(central.crc32, crc ^ kObfuscationCrcMask);
      // The compressed size and the offset stay true: a reader needs them to find the entry's
      // data.
      EXPECT_EQ(central.compressed_size, 10u);
      EXPECT_EQ(central.local_header_offset, 4096u);
      EXPECT_TRUE(central.spoof_version_made_by);
    }
    EndOfCentralDirectory end = end_of_three_entries(50);
    engine.obfuscate_end_of_central_directory(end);
    EXPECT_EQ(end.entries_on_this_disk, 0u);
    EXPECT_EQ(end.total_entries, 0u);
    EXPECT_EQ(end.total_number_of_disks, 0u);
    EXPECT_EQ(end.zip64_record_size_adjustment, -44);
    EXPECT_TRUE(end.zip64_minimal);
    EXPECT_EQ(end.number_of_this_disk, 0xFFFF);
    EXPECT_EQ(end.central_directory_disk, 0);
    // The entry counts are zeroed, but the directory's size and offset stay, so the directory can
    // still be located.
    EXPECT_EQ(end.central_directory_size, 100u);
    EXPECT_EQ(end.central_directory_offset, 50u);
    EXPECT_TRUE(end.spoof_version_made_by);
  }
}

TEST(ObfuscationEngine, DiscretionHundredTunesWithTheDrawnValues) {
  on_fresh_thread([] {
    const ObfuscationEngine engine(true, Mode::kOn, 100);
    const std::uint32_t crc = 0xCBF43926;
    // The first draw on this thread passes the header's CRC, which makes it the seed. From here on
    // every draw of the engine needs a matching draw here, used or not, or all later expectations
    // shift.
    Xoshiro128Plus draws = Xoshiro128Plus::from_seed(crc);

    LocalFileHeader local = local_header("Textures/Block.PNG", {0x12345678, crc, 0xFFFFFFFE, 20, true, false});
    engine.obfuscate_local_file_header(local);
    draws.next();                                                            // the decision
    // The added amount is 1 to 8 modulo 2^32: adding 3 to 0xFFFFFFFE gives 1.
    EXPECT_EQ(local.compressed_size, 0xFFFFFFFEu + (draws.next() % 8 + 1));  // wraps
    EXPECT_EQ(local.uncompressed_size, 20u + (draws.next() % 8 + 1));
    draws.next();  // k: no digit in the name
    EXPECT_EQ(local.name, "tEXTURES/bLOCK.png");
    EXPECT_EQ(local.crc32, crc ^ kObfuscationCrcMask);
    EXPECT_EQ(local.date_field, 0x12345678u);
    EXPECT_TRUE(local.compressed);
    EXPECT_FALSE(local.zero_version_needed);

    CentralDirectoryHeader central = central_header(4100, crc, 0x12345, 99, true);
    engine.obfuscate_central_directory_header(central);
    draws.next();
    // The compressed size 0x12345 gives 0x1345, its low 12 bits with 0x1000 set; the real size 99
    // does not appear.
    EXPECT_EQ(central.uncompressed_size, 0x1345u);
    // The top bit is forced on, so the disk number is at least 0x8000.
    EXPECT_EQ(central.disk_number_start, (draws.next() & 0xFFFF) | 0x8000);
    // With size increase on, offsets come out 4 lower, the length of the prefix: 4100 becomes 4096
    // here, and further down 54 becomes 50 and 154 becomes 150.
    EXPECT_EQ(central.local_header_offset, 4096u);
    EXPECT_EQ(central.crc32, crc ^ kObfuscationCrcMask);

    EndOfCentralDirectory end = end_of_three_entries(54);
    engine.obfuscate_end_of_central_directory(end);
    draws.next();
    // One draw from 1 to 7 serves both entry counts, which stay equal at 4 to 10.
    const std::uint32_t c = draws.next() % 7 + 1;
    EXPECT_EQ(end.entries_on_this_disk, 3 + c);
    EXPECT_EQ(end.total_entries, 3 + c);
    // The result lies between 0x10000 and 0x1FFFF, so it never fits in 16 bits.
    EXPECT_EQ(end.total_number_of_disks, (draws.next() & 0xFFFF) | 0x10000);
    EXPECT_EQ(end.zip64_record_size_adjustment, static_cast<int>(draws.next() % 17) - 8);
    EXPECT_FALSE(end.zip64_minimal);
    EXPECT_EQ(end.number_of_this_disk, 0xFFFF);
    EXPECT_EQ(end.central_directory_offset, 50u);
    EXPECT_EQ(end.zip64_end_record_offset, 150u);

    const auto prefix = engine.zip_prefix(5);
    ASSERT_TRUE(prefix.has_value());
    // The thread is seeded by now, so the argument 5 has no effect. A draw divisible by 5 gives
    // the local header signature, any other the end record's.
    EXPECT_EQ(*prefix, (draws.next() % 5 == 0 ? std::array<std::uint8_t, 4>{'P', 'K', 3, 4}
                                              : std::array<std::uint8_t, 4>{'P', 'K', 5, 6}));
  });
}

TEST(ObfuscationEngine, DigitsOfOneNameRotateByTheSameAmount) {
  on_fresh_thread([] {
    const ObfuscationEngine engine(false, Mode::kOn, 100);
    Xoshiro128Plus draws = Xoshiro128Plus::from_seed(7);
    // The decision and the two size draws come before the digit shift, and they are made even
    // though this engine does not increase sizes.
    for (int i = 0; i < 3; ++i) draws.next();
    const std::uint32_t k = draws.next() % 10;
    LocalFileHeader local = local_header("0123456789/x9", {0, 7, 1, 1, false, false});
    engine.obfuscate_local_file_header(local);
    std::string expected;
    for (const char c : std::string("0123456789")) {
      // The shift is k + 1: with k = 0 a 9 becomes 0, and with k = 9 the digits stay as they were.
      expected.push_back(static_cast<char>('0' + (static_cast<std::uint32_t>(c - '0') + k + 1) % 10));
    }
    expected += "/X" + std::string(1, static_cast<char>('0' + (9 + k + 1) % 10));
    EXPECT_EQ(local.name, expected);
  });
}

TEST(ObfuscationEngine, Java8WorkaroundKeepsSizesOfStoredAndEmptyEntries) {
  struct Case {
    Mode mode;
    std::uint8_t percentage;
    bool compressed;
    std::uint32_t compressed_size;
    std::uint32_t uncompressed_size;
  };
  // The true uncompressed size is 10. In plain mode only the stored entry at percentage 100 shows
  // 10, which is also its compressed size. The workaround keeps 10 for stored entries and for a
  // compressed size of 0. Any other entry is treated as in plain mode: 0x2005 gives 0x1005 at
  // percentage 100.
  const Case cases[] = {
      {Mode::kOn, 0, false, 10, 0xFFFFFF7F},
      {Mode::kOn, 100, false, 10, 10},
      {Mode::kOn, 0, true, 0, 0xFFFFFF7F},
      {Mode::kOn, 100, true, 0, 0x1000},
      {Mode::kOnWithJava8Workaround, 0, false, 10, 10},
      {Mode::kOnWithJava8Workaround, 100, false, 10, 10},
      {Mode::kOnWithJava8Workaround, 0, true, 0, 10},
      {Mode::kOnWithJava8Workaround, 100, true, 0, 10},
      {Mode::kOnWithJava8Workaround, 0, true, 0x2005, 0xFFFFFF7F},
      {Mode::kOnWithJava8Workaround, 100, true, 0x2005, 0x1005},
  };
  for (const Case& c : cases) {
    const ObfuscationEngine engine(false, c.mode, c.percentage);
    CentralDirectoryHeader central = central_header(0, 1, c.compressed_size, 10, c.compressed);
    engine.obfuscate_central_directory_header(central);
    EXPECT_EQ(central.uncompressed_size, c.uncompressed_size)
        << static_cast<int>(c.mode) << " " << int{c.percentage} << " " << c.compressed << " " << c.compressed_size;
    // The workaround concerns sizes only; the disk number is replaced in all cases.
    EXPECT_EQ(central.disk_number_start >= 0x8000, true);
  }
}

TEST(ObfuscatedName, CaseMappingsAndByteBudget) {
  struct Case {
    std::string name;
    std::uint32_t k;
    std::string expected;
  };
  // Letters swap case and digits move up by k + 1, but the result may not take more bytes than the
  // name had. For example, ŉß has 4 bytes: ʼN takes 3, so one S fits. İ has 2 bytes and its
  // lowercase form needs 3, so only the i is kept.
  const Case cases[] = {
      {"Textures/Block.PNG", 0, "tEXTURES/bLOCK.png"},
      {"a0b9", 0, "A1B0"},
      {"a0b9", 9, "A0B9"},
      {"\xC3\xA9t\xC3\xA9", 0, "\xC3\x89T\xC3\x89"},  // é -> É
      {"stra\xC3\x9F"
       "e",
       0, "STRASSE"},                             // ß -> SS, same length
      {"\xC5\x89\xC3\x9F", 0, "\xCA\xBCNS"},      // ŉ -> ʼN leaves room for one S of ß
      {"\xC4\xB0", 0, "i"},                       // İ -> i + U+0307: the mark does not fit
      {"\xE1\xBA\x9E", 0, "\xC3\x9F"},            // ẞ -> ß, shorter
      {"\xE2\x82\xAC-_/", 3, "\xE2\x82\xAC-_/"},  // neither letter nor digit
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string rewritten = rewrite_obfuscated_name(c.name, c.k);
    EXPECT_EQ(rewritten, c.expected) << c.name;
    EXPECT_LE(rewritten.size(), c.name.size()) << c.name;
  }
}

}  // namespace
}  // namespace marrowkit

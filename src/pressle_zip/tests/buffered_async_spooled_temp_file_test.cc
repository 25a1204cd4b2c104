/*
 * Checks a store that keeps written bytes in memory and moves them to a temporary file once a
 * write brings the position up to a limit. The tests use the same write, seek and read calls
 * before and after that move and compare the result with what a plain array would hold. The move
 * itself is detected from the process's open descriptors, since the files have no directory entry
 * to look for. The last two tests cover how such files are made and what survives when making one
 * fails.
 */
#include "src/pressle_zip/buffered_async_spooled_temp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "src/pressle_zip/temporary_file.h"
#include "src/pressle_zip/tests/zip_test_support.h"
#include "src/util/file_io.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

using testing::Bytes;

// Every test's temporary files go to a scratch TMPDIR, which must be empty
// while the stores live and after they are gone.
class SpooledFileTest : public ::testing::Test {
 protected:
  // Runs after the test body, so the stores declared there are already destroyed, but before the
  // fixture's members are, so the directory can still be listed.
  void TearDown() override {
    EXPECT_TRUE(tmpdir_.entries().empty());
  }

  // Whether the test's store has moved to a temporary file: a descriptor
  // of this process is open on a file of the scratch TMPDIR (an unnamed
  // file too shows there as the descriptor's target).
  bool spilled() const {
    // The trailing slash keeps a sibling directory whose name begins with the same characters from
    // matching.
    const std::string prefix = tmpdir_.path().string() + "/";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
      // An unlinked file's target has extra text after its path, so only the prefix is compared.
      // Links that can't be read are skipped.
      const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
      if (!error && target.string().starts_with(prefix)) return true;
    }
    return false;
  }

  testing::TempDir tmpdir_{/*as_tmpdir=*/true};
};

// Byte i is first + i modulo 256, so filled(14) is 1 to 14 and a byte at a wrong offset shows up.
// A shorter result equals the start of a longer one.
Bytes filled(std::size_t size, std::uint8_t first = 1) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

std::uint64_t position(BufferedAsyncSpooledTempFile& file) {
  return file.seek(SeekFrom::current(0)).value();
}

// Takes the length from a seek to the end, then rewinds and reads that many bytes. The position is
// left at the end, so tests check it before calling this.
Bytes contents(BufferedAsyncSpooledTempFile& file) {
  const std::uint64_t end = file.seek(SeekFrom::end(0)).value();
  EXPECT_EQ(file.seek(SeekFrom::start(0)).value(), 0u);
  Bytes bytes(end);
  EXPECT_TRUE(file.read_exact(bytes).has_value());
  return bytes;
}

TEST_F(SpooledFileTest, WriteCrossingTheLimitFillsMemoryToItSpillsAndReportsTheShortCount) {
  BufferedAsyncSpooledTempFile file(10);
  const Bytes data = filled(14);
  EXPECT_EQ(file.write(std::span(data).first(4)).value(), 4u);
  EXPECT_FALSE(spilled());
  // Ten bytes are offered at position 4, but only 10 - 4 = 6 fit below the limit. The caller has
  // to offer the other 4 again, as the next write does.
  EXPECT_EQ(file.write(std::span(data).subspan(4, 10)).value(), 6u);
  EXPECT_TRUE(spilled());
  EXPECT_EQ(position(file), 10u);
  EXPECT_EQ(file.write(std::span(data).subspan(10)).value(), 4u);
  EXPECT_EQ(position(file), 14u);
  EXPECT_EQ(contents(file), data);
}

TEST_F(SpooledFileTest, SpillsExactlyWhenAWriteBringsThePositionToTheLimit) {
  struct Case {
    std::uint64_t limit;
    std::size_t write;
    bool spilled;
  };
  // What counts is whether the position has reached the limit after the write: 9 stays, 10 spills.
  // An empty write spills at limit 0, where position 0 is already at the limit, but not at limit
  // 1.
  for (const Case c : {Case{10, 9, false}, Case{10, 10, true}, Case{1, 0, false}, Case{0, 0, true}}) {
    BufferedAsyncSpooledTempFile file(c.limit);
    EXPECT_EQ(file.write(filled(c.write)).value(), c.write);
    EXPECT_EQ(spilled(), c.spilled) << c.limit << " " << c.write;
  }
}

TEST_F(SpooledFileTest, LimitZeroSpillsAtTheFirstWriteAndBuffersASmallOne) {
  BufferedAsyncSpooledTempFile file(0);
  const Bytes data = filled(100);
  EXPECT_EQ(file.write(data).value(), 100u);
  EXPECT_TRUE(spilled());
  EXPECT_EQ(contents(file), data);
}

TEST_F(SpooledFileTest, WritePastTheEndZeroFillsTheGap) {
  struct Case {
    std::uint64_t limit;
    bool spilled;
  };
  // Limit 1000: stays in memory; limit 10: the write lands beyond it.
  for (const Case c : {Case{1000, false}, Case{10, true}}) {
    BufferedAsyncSpooledTempFile file(c.limit);
    // With limit 10 the head is empty, because ten bytes would spill before the seek being tested.
    const Bytes head = filled(c.spilled ? 0 : 10);
    ASSERT_TRUE(file.write_all(head).has_value());
    const std::uint64_t target = c.spilled ? 20 : 100;
    EXPECT_EQ(file.seek(SeekFrom::start(target)).value(), target);
    // Seeking past the end does not spill; only the write that follows can.
    EXPECT_FALSE(spilled());
    EXPECT_EQ(file.write(Bytes{0xAB}).value(), 1u);
    EXPECT_EQ(spilled(), c.spilled);
    EXPECT_EQ(position(file), target + 1);
    Bytes expected = head;
    // With limit 1000 this gives 10 head bytes, zeros from index 10 to 99 and 0xAB at index 100.
    expected.resize(target, 0);
    expected.push_back(0xAB);
    EXPECT_EQ(contents(file), expected);
  }
}

TEST_F(SpooledFileTest, ReadAtOrBeyondTheEndReadsNothing) {
  for (const std::uint64_t limit : {std::uint64_t{1000}, std::uint64_t{0}}) {
    BufferedAsyncSpooledTempFile file(limit);
    ASSERT_TRUE(file.write_all(filled(10)).has_value());
    Bytes out(4);
    // Position 10 is exactly the end and 50 lies beyond it. Both give a successful read of zero
    // bytes, in memory and after a spill.
    for (const std::uint64_t at : {std::uint64_t{10}, std::uint64_t{50}}) {
      ASSERT_TRUE(file.seek(SeekFrom::start(at)).has_value());
      EXPECT_EQ(file.read(out).value(), 0u) << limit << " " << at;
    }
  }
}

TEST_F(SpooledFileTest, SeekToANegativeOrOverflowingPositionFailsAndKeepsThePosition) {
  BufferedAsyncSpooledTempFile file(1000);
  ASSERT_TRUE(file.write_all(filled(10)).has_value());
  struct Case {
    std::uint64_t from;
    SeekFrom seek;
  };
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // With 10 bytes stored, 0 - 1 and 10 - 11 are negative, and the largest 64-bit value plus 1
  // overflows.
  for (const Case c : {Case{0, SeekFrom::current(-1)}, Case{5, SeekFrom::end(-11)}, Case{max, SeekFrom::current(1)}}) {
    ASSERT_EQ(file.seek(SeekFrom::start(c.from)).value(), c.from);
    const auto result = file.seek(c.seek);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), "invalid seek to a negative or overflowing position");
    EXPECT_EQ(result.error().kind(), IoErrorKind::kInvalidInput);
    EXPECT_EQ(position(file), c.from);
  }
  // The largest position itself is valid, and seeking there does not spill although it is far
  // above the limit.
  EXPECT_EQ(file.seek(SeekFrom::start(max)).value(), max);
  EXPECT_FALSE(spilled());
}

TEST_F(SpooledFileTest, AfterReadingAheadASeekToTheEndWritesAtTheEnd) {
  BufferedAsyncSpooledTempFile file(10);
  const Bytes data = filled(20);
  ASSERT_TRUE(file.write_all(data).has_value());
  ASSERT_TRUE(spilled());
  ASSERT_EQ(file.seek(SeekFrom::start(0)).value(), 0u);
  Bytes five(5);
  ASSERT_TRUE(file.read_exact(five).has_value());
  EXPECT_EQ(five, filled(5));
  // The read buffer holds all 20 bytes; the logical position is 5.
  EXPECT_EQ(position(file), 5u);
  EXPECT_EQ(file.seek(SeekFrom::end(0)).value(), 20u);
  // These bytes belong at 20 and 21, whatever the read buffer had already fetched.
  ASSERT_TRUE(file.write_all(Bytes{0xEE, 0xFF}).has_value());
  Bytes expected = data;
  expected.insert(expected.end(), {0xEE, 0xFF});
  EXPECT_EQ(contents(file), expected);
}

// Random writes, reads and seeks of every size against a plain model,
// with limits that spill early, late and never.
TEST_F(SpooledFileTest, AgreesWithAPlainByteArrayUnderRandomOperations) {
  for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{5000}, std::uint64_t{1} << 30}) {
    // The seed depends only on the limit, so a failing run can be repeated exactly.
    std::mt19937_64 random(limit + 7);
    BufferedAsyncSpooledTempFile file(limit);
    Bytes model;
    std::uint64_t cursor = 0;
    const std::size_t sizes[] = {0, 1, 7, 100, 8191, 8192, 8193, 20000};
    for (int step = 0; step < 600; ++step) {
      const std::size_t size = sizes[random() % std::size(sizes)];
      switch (random() % 3) {
        case 0: {
          // An empty write past the end fills the gap only in memory.
          const Bytes data = testing::random_bytes(std::max<std::size_t>(size, 1), random());
          const std::size_t written = data.size();
          ASSERT_TRUE(file.write_all(data).has_value());
          // The gap rule of the store: with 10 bytes and the cursor at 50, writing 7 grows the
          // model to 57 with zeros from 10 to 49. Overwriting inside the data leaves the size
          // alone.
          if (model.size() < cursor + written) model.resize(cursor + written, 0);
          std::copy(data.begin(), data.end(), model.begin() + static_cast<std::ptrdiff_t>(cursor));
          cursor += written;
          break;
        }
        case 1: {
          Bytes out(size);
          const std::size_t got = file.read(out).value();
          // A cursor beyond the end leaves 0 bytes; the plain subtraction would wrap around.
          const std::size_t left = cursor < model.size() ? model.size() - cursor : 0;
          ASSERT_LE(got, std::min(size, left));
          // A short read is allowed, but it must make progress while bytes remain, or read loops
          // would stop early.
          if (size > 0 && left > 0) {
            ASSERT_GT(got, 0u);
          }
          ASSERT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got),
                                 model.begin() + static_cast<std::ptrdiff_t>(cursor)));
          cursor += got;
          break;
        }
        default: {
          const auto offset = static_cast<std::int64_t>(random() % 30000) - 15000;
          const std::int64_t target_from_end = static_cast<std::int64_t>(model.size()) + offset;
          const std::int64_t target_from_here = static_cast<std::int64_t>(cursor) + offset;
          // Offsets run from -15000 to 14999. A negative target from the end falls through to the
          // relative seek, and if that is negative too the step does nothing.
          if (random() % 2 == 0 && target_from_end >= 0) {
            ASSERT_EQ(file.seek(SeekFrom::end(offset)).value(), static_cast<std::uint64_t>(target_from_end));
            cursor = static_cast<std::uint64_t>(target_from_end);
          } else if (target_from_here >= 0) {
            ASSERT_EQ(file.seek(SeekFrom::current(offset)).value(), static_cast<std::uint64_t>(target_from_here));
            cursor = static_cast<std::uint64_t>(target_from_here);
          }
        }
      }
    }
    // The model never shrinks, so its size is the highest position a write reached. At most 600
    // steps of 20000 bytes make 12 million, well below the limit of 2^30.
    EXPECT_EQ(spilled(), limit <= model.size()) << limit;
    EXPECT_EQ(contents(file), model) << limit;
  }
}

TEST_F(SpooledFileTest, TemporaryFilesAreUnnamedAndPrivateWhicheverWayTheyAreMade) {
  for (const auto method : {TemporaryFileMethod::kUnnamedFirst, TemporaryFileMethod::kNamedOnly}) {
    auto file = create_unnamed_temporary_file(tmpdir_.path(), method);
    ASSERT_TRUE(file.has_value()) << file.error().text();
    EXPECT_TRUE(tmpdir_.entries().empty());
    struct stat status {};
    ASSERT_EQ(fstat(file->get(), &status), 0);
    // A link count of 0 means that no directory names the file, so its space is released when the
    // descriptor is closed.
    EXPECT_EQ(status.st_nlink, 0u);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_TRUE(write_all(file->get(), testing::bytes_of("kept")).has_value());
  }
  const std::string name = random_temporary_name();
  ASSERT_EQ(name.size(), 10u);
  EXPECT_TRUE(name.starts_with(".tmp"));
  EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 4),
            std::string::npos);
}

TEST_F(SpooledFileTest, AFailedSpillKeepsEverythingInMemory) {
  BufferedAsyncSpooledTempFile file(4);
  // The spill can't create its file in a directory that does not exist.
  setenv("TMPDIR", (tmpdir_.path() / "missing").c_str(), 1);
  const Bytes data = filled(6);
  // The error does not mean that nothing was stored: a caller has to ask for the position before
  // it retries.
  EXPECT_FALSE(file.write(data).has_value());
  EXPECT_FALSE(spilled());
  setenv("TMPDIR", tmpdir_.path().c_str(), 1);
  // The 4 bytes that fitted stayed; the next write spills them.
  EXPECT_EQ(position(file), 4u);
  EXPECT_EQ(file.write(std::span(data).subspan(4)).value(), 2u);
  EXPECT_TRUE(spilled());
  EXPECT_EQ(contents(file), data);
}

}  // namespace
}  // namespace marrowkit

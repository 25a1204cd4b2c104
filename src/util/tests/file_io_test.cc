/*
 * Exercises the file helpers with scripted write replies, in-memory readers and a temporary
 * directory. The write cases need no descriptor, because the callable takes the place of write(2).
 * The other tests look at contents, buffer capacity and error identity, so a helper that
 * reallocates needlessly or fails with the wrong error is caught.
 */
#include "src/util/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

TEST(WriteAll, ContinuesShortWritesRetriesInterruptionsAndStopsAtAZeroWrite) {
  // Each entry: what one call reports (-1 with EINTR, or bytes written).
  struct Case {
    std::vector<ssize_t> replies;
    std::size_t written;
    bool ok;
  };
  // Each case offers seven bytes. With {3, 4}, the second call is offered the remaining 4 and the
  // loop ends. With {-1, 7}, the interrupted call counts for nothing and the whole span is offered
  // again. With {2, 0}, the error comes while 5 bytes are left.
  const std::vector<Case> cases = {
      {{3, 4}, 7, true}, {{-1, 7}, 7, true}, {{2, 0}, 2, false},  // a zero write ends the loop instead of spinning
  };
  for (const Case& c : cases) {
    std::size_t call = 0;
    std::size_t written = 0;
    const auto result = write_all_with(
        [&](const void*, std::size_t size) -> ssize_t {
          if (call >= c.replies.size()) ADD_FAILURE() << "called again";
          // Past the end of the script the reply is 0, which makes write_all_with return, so a
          // surplus call fails the test without looping.
          const ssize_t reply = call < c.replies.size() ? c.replies[call++] : 0;
          if (reply < 0) errno = EINTR;
          if (reply > 0) written += std::min<std::size_t>(static_cast<std::size_t>(reply), size);
          return reply;
        },
        testing::byte_span("0123456"));
    EXPECT_EQ(result.has_value(), c.ok);
    EXPECT_EQ(written, c.written);
    if (!c.ok) {
      EXPECT_EQ(result.error().kind(), IoErrorKind::kWriteZero);
    }
  }
}

TEST(ReadToEnd, AppendsEverythingWithoutGrowingABufferReservedAtTheSize) {
  const std::string text(20'000, 'x');
  MemoryByteReader reader(testing::bytes_of(text));
  std::vector<std::uint8_t> out = testing::bytes_of("head");
  // Reserves at least 4 + 20,000 bytes, so a later change of capacity means that looking for the
  // end grew the buffer.
  out.reserve(out.size() + text.size());
  const std::size_t capacity = out.capacity();
  ASSERT_TRUE(read_to_end(reader, out).has_value());
  EXPECT_EQ(std::string(out.begin(), out.end()), "head" + text);
  EXPECT_EQ(out.capacity(), capacity);

  MemoryByteReader grown_reader(testing::bytes_of(text));
  // Starts with no capacity, so here the buffer has to grow.
  std::vector<std::uint8_t> grown;
  ASSERT_TRUE(read_to_end(grown_reader, grown).has_value());
  EXPECT_EQ(std::string(grown.begin(), grown.end()), text);
}

TEST(OpenRegularFile, OpensAFileWithItsMetadataAndRefusesADirectory) {
  testing::TempDir dir;
  const auto path = dir.write("a.txt", "abc");
  auto file = open_regular_file(path);
  ASSERT_TRUE(file.has_value()) << file.error().text();
  EXPECT_EQ(file->metadata.st_size, 3);

  auto directory = open_regular_file(dir.path());
  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ(directory.error().os_code(), EISDIR);
  EXPECT_TRUE(is_not_a_regular_file_error(directory.error()));

  auto missing = open_regular_file(dir.path() / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), IoErrorKind::kNotFound);
  EXPECT_FALSE(is_not_a_regular_file_error(missing.error()));
}

}  // namespace
}  // namespace marrowkit

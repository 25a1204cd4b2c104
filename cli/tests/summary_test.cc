/*
 * Checks the two halves of the final log line: the counts with the elapsed time, and the output
 * file with its size.
 */
#include "cli/summary.h"

#include <gtest/gtest.h>

#include "cli/tests/test_support.h"

namespace marrowkit::cli {
namespace {

using namespace std::chrono_literals;

TEST(Summary, FormatsSizeCountsAndElapsedTime) {
  struct Case {
    std::optional<PackFileCounts> counts;
    std::chrono::nanoseconds elapsed;
    std::string line;
  };
  // Time is cut to whole milliseconds, so 2.005999 s prints as 2.005, and a negative span prints
  // as zero. Missing counts read "unknown".
  const Case cases[] = {
      {PackFileCounts{10, 8}, 2s + 5ms + 999us, "out (10 pack files, 8 pack files stored, 2.005 s)"},
      {PackFileCounts{0, 0}, 59ms, "out (0 pack files, 0 pack files stored, 0.059 s)"},
      {std::nullopt, 61s, "out (unknown pack files, unknown pack files stored, 61.000 s)"},
      {PackFileCounts{1, 1}, -5ms, "out (1 pack files, 1 pack files stored, 0.000 s)"},
  };
  for (const Case& c : cases) EXPECT_EQ(summary_line("out", c.counts, c.elapsed), c.line);
}

TEST(Summary, NamesTheOutputFileAndItsSize) {
  testing::TempDir dir;
  EXPECT_EQ(summary_output_part(dir.write("a.zip", std::string(1048576, 'x'))),
            dir.path().string() + "/a.zip generated, 1.000 MiB");
  // The extra 524 bytes are about 0.0004997 MiB, just under half a thousandth, so the size still
  // prints as 1.500.
  EXPECT_EQ(summary_output_part(dir.write("b.zip", std::string(1572864 + 524, 'x'))),
            dir.path().string() + "/b.zip generated, 1.500 MiB");
  EXPECT_EQ(summary_output_part(dir.path().string() + "/missing.zip"), "Pack processed");
  // The lone byte 0xE9 is not valid UTF-8 and is shown as U+FFFD, while the file itself is still
  // found.
  const std::string odd = dir.write("caf\xe9.zip", "");
  EXPECT_EQ(summary_output_part(odd), dir.path().string() + "/caf\uFFFD.zip generated, 0.000 MiB");
}

}  // namespace
}  // namespace marrowkit::cli

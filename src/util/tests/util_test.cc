#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "src/util/io_error.h"
#include "src/util/run_once.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

TEST(Utf8, ValidatesAndReplacesMaximalIllFormedSubsequences) {
  struct Case {
    std::string input;
    bool valid;
    std::string lossy;
  };
  const Case cases[] = {
      {"plain", true, "plain"},
      {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},          // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD"},                      // truncated: one replacement
      {"\xF4\x90\x80\x80", false,
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.input), c.valid) << c.input;
    EXPECT_EQ(utf8_lossy(c.input), c.lossy) << c.input;
  }
  EXPECT_EQ(valid_utf8_prefix("ab\xFF"), 2u);
}

TEST(IoError, OsErrorTextEndsWithItsNumber) {
  const IoError error = IoError::from_errno(ENOENT);
  EXPECT_EQ(error.kind(), IoErrorKind::kNotFound);
  EXPECT_TRUE(error.text().ends_with(" (os error 2)")) << error.text();
}

TEST(RunOnce, RemembersFailureAndNeverRecomputes) {
  RunOnce<int, std::string> cell;
  int runs = 0;
  auto fail = [&]() -> std::expected<int, std::string> {
    ++runs;
    return std::unexpected("no source");
  };
  EXPECT_EQ(cell.get(fail).error(), "no source");
  EXPECT_EQ(cell.get(fail).error(), "no source");
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace marrowkit

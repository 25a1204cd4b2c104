/*
 * Runs whole inputs through the comment stripper and compares the joined output with literal text.
 * A helper drains the stripper and appends a marker for how it ended, so one string comparison
 * covers both the bytes and the ending. The table test keeps the default settings; the other turns
 * off one comment kind at a time.
 */
#include "src/json/json_comment_stripper.h"

#include <gtest/gtest.h>

#include <string>

#include "src/json/tests/json_test_support.h"

namespace marrowkit {
namespace {

// Everything the stripper hands out, then "<end>" or "<invalid data>".
std::string strip(const std::string& input, CommentSettings settings = {}) {
  JsonCommentStripper stripper(testing::byte_span(input), settings);
  std::string out;
  for (;;) {
    auto block = stripper.next_block();
    if (!block) {
      EXPECT_EQ(block.error().kind(), IoErrorKind::kInvalidData);
      return out + "<" + block.error().text() + ">";
    }
    if (block->empty()) return out + "<end>";
    // Copied before the next call, which ends the block's validity.
    out.append(block->begin(), block->end());
  }
}

TEST(JsonCommentStripper, BlanksCommentsByteForByte) {
  struct Case {
    std::string input;
    std::string output;
  };
  // The last row's comment is 9004 bytes, more than one run of blanks holds, so it arrives as
  // 4096, 4096 and 812 spaces with the state carried across calls.
  const Case cases[] = {
      {"{\"a\":1/* x */}", "{\"a\":1       }<end>"},
      {"{} // c", "{}     <end>"},
      {"# c\r\n{}", "    \n{}<end>"},
      // A lone CR ends a line comment too; it is blanked as the CR of a CR LF.
      {"1 // c\r2 # d\r\n3 # e\r", "1      2     \n3     <end>"},
      {"/* \r */\r", "       \r<end>"},
      {"a/*\n*\n**/b", "a        b<end>"},
      {"/*x**/1", "      1<end>"},
      {"/* \xC3\xA9 */", "        <end>"},
      {"\"//\" \"/*\" \"#\" \"\\\"#\"", "\"//\" \"/*\" \"#\" \"\\\"#\"<end>"},
      {"\"\\\\\"//c", "\"\\\\\"   <end>"},
      {"\"/* \\\"*/\" 1", "\"/* \\\"*/\" 1<end>"},
      {"/* \" */ \"#\"", "        \"#\"<end>"},
      {"1/2", "1 <invalid data>"},
      {"/", " <invalid data>"},
      {"/* open", "       <invalid data>"},
      {"\"open", "\"open<invalid data>"},
      {"\"a\\", "\"a\\<invalid data>"},
      {std::string(5000, ' ') + "/*" + std::string(9000, 'x') + "*/", std::string(5000 + 2 + 9000 + 2, ' ') + "<end>"},
  };
  for (const Case& c : cases) EXPECT_EQ(strip(c.input), c.output) << c.input;
}

TEST(JsonCommentStripper, DisabledCommentKinds) {
  EXPECT_EQ(strip("# 1", {.hash_line_comments = false}), "# 1<end>");
  // The first slash is already blanked when the second is refused, hence two spaces before the
  // marker.
  EXPECT_EQ(strip("1 // c", {.slash_line_comments = false}), "1  <invalid data>");
  EXPECT_EQ(strip("1 /* c */", {.block_comments = false}), "1  <invalid data>");
}

}  // namespace
}  // namespace marrowkit

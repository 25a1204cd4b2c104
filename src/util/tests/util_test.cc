/*
 * Covers UTF-8 checking and repair, the escaping of control characters, OS error text and the
 * run-once cell. The text tests are tables, and a failing row prints its input. The first table
 * sends each input through three functions, so validity, replacement text and error position have
 * to agree.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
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
    std::optional<Utf8Error> error;
  };
  // The expected error holds a start index and a length, with no length when the input ends in
  // mid-sequence. E2 82 begins a three-byte character, so before `z` the pair becomes one
  // replacement, with error {1, 2}. C0 starts no valid sequence and ED cannot be followed by A0,
  // so there each byte is replaced separately. The split literals keep a hex escape from
  // swallowing a following `b`.
  const Case cases[] = {
      {"plain", true, "plain", std::nullopt},
      {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9", std::nullopt},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80", std::nullopt},
      {"a\xFF"
       "b",
       false,
       "a\xEF\xBF\xBD"
       "b",
       Utf8Error{1, 1}},
      {"x\xE2\x82z", false, "x\xEF\xBF\xBDz", Utf8Error{1, 2}},                          // broken sequence
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD", Utf8Error{0, 1}},                  // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", Utf8Error{0, 1}},  // surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD", Utf8Error{0, std::nullopt}},                   // truncated: one replacement
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       Utf8Error{0, 1}},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.input), c.valid) << c.input;
    EXPECT_EQ(utf8_lossy(c.input), c.lossy) << c.input;
    EXPECT_EQ(first_utf8_error(c.input), c.error) << c.input;
  }
  EXPECT_EQ(valid_utf8_prefix("ab\xFF"), 2u);
  EXPECT_EQ((Utf8Error{3, 2}).text(), "invalid utf-8 sequence of 2 bytes from index 3");
  EXPECT_EQ((Utf8Error{3, std::nullopt}).text(), "incomplete utf-8 byte sequence from index 3");
}

TEST(Utf8, EscapesControlCharactersOfOutsideText) {
  struct Case {
    std::string input;
    std::string shown;
  };
  const Case cases[] = {
      {"assets/minecraft/models/block/stone.json", "assets/minecraft/models/block/stone.json"},
      {"a\x1b]2;owned\x07.png", "a\\x1b]2;owned\\x07.png"},
      {"line\nbreak\rand\ttab\x7f", "line\\x0abreak\\x0dand\\x09tab\\x7f"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"csi\xC2\x9B"
       "31m \xC2\x80 \xC2\x9F \xC2\xA0",
       "csi\\u{9b}31m \\u{80} \\u{9f} \xC2\xA0"},
      {"caf\xC3\xA9 \xE2\x9D\x8C back\\slash", "caf\xC3\xA9 \xE2\x9D\x8C back\\slash"},
      {"bad\xFF\xC2", "bad\xFF\xC2"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_control_characters(c.input), c.shown) << c.input;
}

TEST(IoError, OsErrorTextEndsWithItsNumber) {
  const IoError error = IoError::from_errno(ENOENT);
  EXPECT_EQ(error.kind(), IoErrorKind::kNotFound);
  // ENOENT is 2 on Linux. Only the ending is compared, since the words before it come from
  // strerror_r and can vary with the locale.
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
  // A count of 1 shows that the second get returned the stored failure without calling `fail`.
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace marrowkit

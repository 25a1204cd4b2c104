/*
 * Drains the stream of LegacyLanguageFile over small in-memory files and compares every item, in
 * order, with a list of strings; the percent sign check is also tested by itself. A chunk is
 * written as its status, a bar and its bytes, an error as an exclamation mark, the kind and the
 * message. The main table runs each input with and without minifying, because the errors must
 * agree while the kept lines differ. The other tests cover the byte order mark and the limit on
 * line length.
 */
#include "src/pack_file/legacy_lang_file/legacy_lang_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/pack_file/legacy_lang_file/java_format_specifiers.h"
#include "testing/pack_file_streams.h"

namespace marrowkit {
namespace {

using testing::items_of;
using testing::reader_of;
using Items = std::vector<std::string>;

// process() can be called on an rvalue only, hence the temporary. The mark is stripped unless a
// case says otherwise.
Items run(const std::string& input, bool minify, bool strip_bom = true) {
  return items_of(
      LegacyLanguageFile({.reader = reader_of(input),
                          .asset_type = AssetType::kLegacyLanguageFile,
                          .options = {.minify_legacy_language = minify, .strip_legacy_language_bom = strip_bom}})
          .process());
}

// A std::string and not a literal, so that the cases can join it to literals with +.
const std::string kBom = "\xEF\xBB\xBF";
// In this and the next two helpers `line` counts the lines of the input, including those that
// minifying drops.
std::string missing_separator(int line) {
  return "!LegacyLanguageFile|Format error: Missing \"=\" separator at line " + std::to_string(line);
}
std::string duplicate_key(const std::string& key, int line) {
  return "!LegacyLanguageFile|Format error: Duplicate key \"" + key + "\" at line " + std::to_string(line);
}
std::string invalid_format(int line) {
  return "!LegacyLanguageFile|Format error: Invalid format string in value of line " + std::to_string(line);
}

TEST(JavaFormatSpecifiers, EveryPercentSignMustStartASpecifier) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Specifiers are taken from left to right without overlap: in "%%%" the first two signs form one
  // and the third is left over, so the text is invalid. "%t" lacks its second letter and "%.f" the
  // digits of its precision.
  const Case cases[] = {
      {"", true},
      {"no specifiers", true},
      {"%s", true},
      {"%1$s", true},
      {"%%", true},
      {"%.2f", true},
      {"%-5d", true},
      {"% d", true},
      {"%n", true},
      {"%tY", true},
      {"%\xD9\xA1$s", true},  // an Arabic-Indic digit one
      {"Got %d of %2$s (%3$.1f%%)", true},
      {"100%", false},
      {"%z", false},
      {"%s and %", false},
      {"%t", false},
      {"%%%", false},
      {"%.f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_only_valid_format_specifiers(c.text), c.valid) << c.text;
}

TEST(LegacyLanguageFile, ChecksEntriesAndDropsCommentsWhenMinifying) {
  struct Case {
    std::string input;
    Items minified;
    Items copied;
  };
  const Case cases[] = {
      {"# comment\r\nkey=v\r\n\r\n \t\nk2=%s items",
       {"Minified|key=v\n", "Minified|k2=%s items"},
       {"Validated and copied|# comment\n", "Validated and copied|key=v\n", "Validated and copied|\n",
        "Validated and copied| \t\n", "Validated and copied|k2=%s items"}},
      {"k=v\n#end", {"Minified|k=v\n"}, {"Validated and copied|k=v\n", "Validated and copied|#end"}},
      {"", {}, {}},
      // Leading blanks make no comment.
      {" #note", {missing_separator(1)}, {missing_separator(1)}},
      {"=a\n=b", {"Minified|=a\n", duplicate_key("", 2)}, {"Validated and copied|=a\n", duplicate_key("", 2)}},
      {"k =a\nk=b", {"Minified|k =a\n", "Minified|k=b"}, {"Validated and copied|k =a\n", "Validated and copied|k=b"}},
      // A key is recorded even when its value is rejected.
      {"k=100%\nk=x", {invalid_format(1), duplicate_key("k", 2)}, {invalid_format(1), duplicate_key("k", 2)}},
      {"a=%z\nb=ok", {invalid_format(1), "Minified|b=ok"}, {invalid_format(1), "Validated and copied|b=ok"}},
      // Lines end at a lone CR too, as the game cuts them; the output ends
      // them with an LF.
      {"# Language file\rtile.stone.name=Stone\ritem.stick.name=Stick\r",
       {"Minified|tile.stone.name=Stone\n", "Minified|item.stick.name=Stick"},
       {"Validated and copied|# Language file\n", "Validated and copied|tile.stone.name=Stone\n",
        "Validated and copied|item.stick.name=Stick"}},
      {"a=1\r\n\rb=2\n#c\ra=3\rd",
       {"Minified|a=1\n", "Minified|b=2\n", duplicate_key("a", 5), missing_separator(6)},
       {"Validated and copied|a=1\n", "Validated and copied|\n", "Validated and copied|b=2\n",
        "Validated and copied|#c\n", duplicate_key("a", 5), missing_separator(6)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.input, true), c.minified) << c.input;
    EXPECT_EQ(run(c.input, false), c.copied) << c.input;
  }
}

TEST(LegacyLanguageFile, ByteOrderMarkOfLineOne) {
  struct Case {
    std::string input;
    bool strip;
    Items items;
  };
  const Case cases[] = {
      {kBom + "#c\nk=v", true, {"Minified|k=v"}},
      {kBom + "#c\nk=v", false, {missing_separator(1), "Minified|k=v"}},
      {kBom + "k=v\nk=w", true, {"Minified|k=v\n", duplicate_key("k", 2)}},
      {kBom + "k=v\nk=w", false, {"Minified|" + kBom + "k=v\n", "Minified|k=w"}},
      {"k=v\n" + kBom + "#c", true, {"Minified|k=v\n", missing_separator(2)}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.input, true, c.strip), c.items) << c.input;
}

TEST(LegacyLanguageFile, LongestLineCountsItsCarriageReturn) {
  // 2 bytes of "k=" and 16381 of "a" make 16383; the CR brings the line to exactly 16384. The LF
  // of a CR LF pair is not counted.
  const std::string longest = "k=" + std::string(LegacyLanguageFile::kMaxLineLength - 3, 'a');
  EXPECT_EQ(run(longest + "\r\nx=y", true), (Items{"Minified|" + longest + "\n", "Minified|x=y"}));
  // One byte more is over the limit, and the stream ends there: "x=y" does not appear.
  EXPECT_EQ(run(longest + "a\r\nx=y", true),
            (Items{"!LegacyLanguageFile|Error while reading a line: max line length exceeded"}));
  EXPECT_EQ(run(longest + "\rx=y", true), (Items{"Minified|" + longest + "\n", "Minified|x=y"}));
  EXPECT_EQ(run(longest + "a\rx=y", true),
            (Items{"!LegacyLanguageFile|Error while reading a line: max line length exceeded"}));
}

// The maximum is per line: a file of short lines, each ending in a lone CR,
// may be far longer.
TEST(LegacyLanguageFile, ManyLinesEndingInCarriageReturns) {
  std::string input;
  Items minified;
  for (int i = 0; i < 2000; ++i) {
    // The number makes each key unique, otherwise duplicate errors would replace the chunks.
    const std::string line = "item.thing" + std::to_string(i) + ".name=Thing " + std::to_string(i);
    input += line + "\r";
    // Only the last line, i = 1999, goes out without an LF, although the input ends it with a CR.
    minified.push_back("Minified|" + line + (i < 1999 ? "\n" : ""));
  }
  // Guards the test itself: an input that fits into 32768 bytes would say little about a limit
  // applied to the whole file.
  ASSERT_GT(input.size(), 2 * LegacyLanguageFile::kMaxLineLength);
  EXPECT_EQ(run(input, true), minified);
}

}  // namespace
}  // namespace marrowkit

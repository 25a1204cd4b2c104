#include "src/pack_file/command_function_file/command_function_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/pack_file_streams.h"

namespace marrowkit {
namespace {

using testing::eio_text;
using testing::failing_reader_of;
using testing::items_of;
using testing::reader_of;
using Items = std::vector<std::string>;

Items run(const std::string& input, bool minify, std::size_t piece = 8192) {
  return items_of(CommandFunctionFile({.reader = reader_of(input, piece),
                                       .asset_type = AssetType::kCommandFunction,
                                       .options = {.minify_command_function = minify}})
                      .process());
}

std::string double_slash(int line) {
  return "!CommandFunctionFile|Format error: Comment delimited by a double slash at line " + std::to_string(line) +
         ". Please use # instead";
}
std::string leading_slash(int line) {
  return "!CommandFunctionFile|Format error: Gratuitous leading slash in command at line " + std::to_string(line) +
         ". Please remove it";
}
const std::string kBom = "\xEF\xBB\xBF";

TEST(CommandFunctionFile, MinifiesOrCopiesLineByLine) {
  struct Case {
    std::string input;
    Items minified;
    Items copied;
  };
  const Case cases[] = {
      {"say a\r\n# note\r\n\r\n  say b  ",
       {"Minified|say a\n", "Minified|say b"},
       {"Copied|say a\n", "Copied|# note\n", "Copied|\n", "Copied|  say b  "}},
      // A dropped last line leaves the LF of the last kept one.
      {"say a\n# end", {"Minified|say a\n"}, {"Copied|say a\n", "Copied|# end"}},
      {"say a\n", {"Minified|say a"}, {"Copied|say a"}},
      // Lines end at a lone CR too, as the game cuts them; the output ends
      // them with an LF.
      {"# setup\rsay hello\rgive @s diamond\r",
       {"Minified|say hello\n", "Minified|give @s diamond"},
       {"Copied|# setup\n", "Copied|say hello\n", "Copied|give @s diamond"}},
      {"say a\r\n\r#b\n  say c \r\rsay d",
       {"Minified|say a\n", "Minified|say c\n", "Minified|say d"},
       {"Copied|say a\n", "Copied|\n", "Copied|#b\n", "Copied|  say c \n", "Copied|\n", "Copied|say d"}},
      {"say a\n\r", {"Minified|say a\n"}, {"Copied|say a\n", "Copied|"}},
      {"  \t# spaced comment\nsay a", {"Minified|say a"}, {"Copied|  \t# spaced comment\n", "Copied|say a"}},
      {"", {}, {}},
      {"# only\n\n", {}, {"Copied|# only\n", "Copied|"}},
      // The byte order mark goes at the start of line 1 only.
      {kBom + " say a\n" + kBom + "say b",
       {"Minified|say a\n", "Minified|" + kBom + "say b"},
       {"Copied| say a\n", "Copied|" + kBom + "say b"}},
      {kBom + "# note\nsay a", {"Minified|say a"}, {"Copied|# note\n", "Copied|say a"}},
      // Rejected commands, in both modes; reading goes on after them.
      {"/say a\nsay b", {leading_slash(1), "Minified|say b"}, {leading_slash(1), "Copied|say b"}},
      {"say a\n#\n  //x", {"Minified|say a\n", double_slash(3)}, {"Copied|say a\n", "Copied|#\n", double_slash(3)}},
      {"say a\r/say b\r#\r\n//x",
       {"Minified|say a\n", leading_slash(2), double_slash(4)},
       {"Copied|say a\n", leading_slash(2), "Copied|#\n", double_slash(4)}},
      {"\xFF\xFE\nsay b",
       {"!CommandFunctionFile|Error while reading a line: Unable to decode input as UTF8"},
       {"!CommandFunctionFile|Error while reading a line: Unable to decode input as UTF8"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.input, true), c.minified) << c.input;
    EXPECT_EQ(run(c.input, false), c.copied) << c.input;
    EXPECT_EQ(run(c.input, true, 1), c.minified) << c.input;
  }
}

// The game trims a line ending in a backslash and joins the next one to it,
// whatever that line holds: such lines are never dropped or rejected.
TEST(CommandFunctionFile, KeepsEveryContinuationLine) {
  struct Case {
    std::string input;
    Items minified;
  };
  const Case cases[] = {
      {"say one \\\n# part of it\nsay two", {"Minified|say one \\\n", "Minified|# part of it\n", "Minified|say two"}},
      {"say one \\\n\n  \nsay two", {"Minified|say one \\\n", "Minified|\n", "Minified|say two"}},
      // The backslash is looked for once the line is trimmed as the game
      // trims it; a continuation that ends in one continues in turn.
      {"say one \\ \t\r\n  \\  \n  # x \n# y", {"Minified|say one \\\n", "Minified|\\\n", "Minified|# x\n"}},
      {"say one \\\x01\n# x", {"Minified|say one \\\x01\n", "Minified|# x"}},
      // A commented-out command stays one: its continuation stays behind it.
      {"# off \\\nsay two", {"Minified|# off \\\n", "Minified|say two"}},
      // No check of a leading slash inside a command.
      {"say one \\\n/two\nsay three \\\n //four",
       {"Minified|say one \\\n", "Minified|/two\n", "Minified|say three \\\n", "Minified|//four"}},
      // Lines cut at a lone CR continue as the others do.
      {"say one \\\r# part of it\rsay two \\\r\n/three\rsay four",
       {"Minified|say one \\\n", "Minified|# part of it\n", "Minified|say two \\\n", "Minified|/three\n",
        "Minified|say four"}},
      {"# off \\ \rsay two", {"Minified|# off \\\n", "Minified|say two"}},
      // A blank continuation at the end stays a line of its own.
      {"say one \\\n  ", {"Minified|say one \\\n", "Minified|\n"}},
      {"say one \\\n", {"Minified|say one \\"}},
      {"say one \\\n\r", {"Minified|say one \\\n", "Minified|\n"}},
      // The game keeps a no-break space after the backslash: no
      // continuation, and trimming must not make one.
      {"say one \\\xC2\xA0\n# x", {"Minified|say one \\\xC2\xA0\n"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.input, true), c.minified) << c.input;
    EXPECT_EQ(run(c.input, true, 1), c.minified) << c.input;
  }
  EXPECT_EQ(run("say one \\\n/two\n  ", false), (Items{"Copied|say one \\\n", "Copied|/two\n", "Copied|  "}));
}

TEST(CommandFunctionFile, LongestLineCountsItsCarriageReturn) {
  const std::string longest(CommandFunctionFile::kMaxLineLength - 1, 'a');
  EXPECT_EQ(run(longest + "\r\nsay b", true), (Items{"Minified|" + longest + "\n", "Minified|say b"}));
  EXPECT_EQ(run(longest + "a\r\nsay b", true),
            (Items{"!CommandFunctionFile|Error while reading a line: max line length exceeded"}));
  EXPECT_EQ(run(longest + "\rsay b", true), (Items{"Minified|" + longest + "\n", "Minified|say b"}));
  EXPECT_EQ(run(longest + "a\rsay b", true),
            (Items{"!CommandFunctionFile|Error while reading a line: max line length exceeded"}));
}

// No options are given, so the Minified status also shows that minifying is the default.
TEST(CommandFunctionFile, ReadErrorIsALineReadError) {
  EXPECT_EQ(
      items_of(CommandFunctionFile({.reader = failing_reader_of("say a\n"), .asset_type = AssetType::kCommandFunction})
                   .process()),
      (Items{"Minified|say a\n", "!CommandFunctionFile|Error while reading a line: " + eio_text()}));
}

}  // namespace
}  // namespace marrowkit

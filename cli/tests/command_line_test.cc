/*
 * Pins down the command-line parser with a table of argument lists, and the quoting of arguments
 * with exact strings. A row either carries an error text, and parsing must fail with just that
 * text, or lists the flags and free arguments that must come out.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace marrowkit::cli {
namespace {

// The error member comes last and defaults to null, so rows that expect success leave it out; the
// loop picks its branch by that null.
struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<FlagId> flags;      // expected flags when parsing succeeds
  std::vector<std::string> free;  // expected free arguments
  const char* error = nullptr;    // expected error text otherwise
};

// The error rows also fix which problem wins. A non-UTF-8 argument is reported ahead of an unknown
// flag before it, and even after the first free argument. An unknown flag is reported ahead of an
// earlier repetition. Among repeated flags the table order decides, so "--no-color --no-color -vv"
// names version.
TEST(CommandLine, ParsesFlagsAndFreeArguments) {
  const ParseCase cases[] = {
      {"nothing", {}, {}, {}},
      {"lone dash is free", {"-"}, {}, {"-"}},
      {"options file", {"options.toml"}, {}, {"options.toml"}},
      {"double dash ends the flags", {"--", "-h"}, {}, {"-h"}},
      {"first free argument stops parsing", {"a.toml", "--emoji", "b.toml"}, {}, {"a.toml", "--emoji", "b.toml"}},
      {"short and long forms", {"-h", "--version", "--no-color"}, {kHelp, kVersion, kNoColor}, {}},
      {"clustered short flags", {"-hv"}, {kHelp, kVersion}, {}},
      {"flags then a path", {"--emoji", "--color", "x.toml"}, {kEmoji, kColor}, {"x.toml"}},
      {"empty argument is free", {""}, {}, {""}},
      {"unknown short flag", {"-x"}, {}, {}, "Unrecognized option: 'x'"},
      {"unknown long flag", {"--colour"}, {}, {}, "Unrecognized option: 'colour'"},
      {"unknown flag in a cluster", {"-hx"}, {}, {}, "Unrecognized option: 'x'"},
      {"long name of one letter", {"--h"}, {}, {}, "Unrecognized option: 'h'"},
      {"unknown long flag with a value", {"--colour=red"}, {}, {}, "Unrecognized option: 'colour'"},
      {"value for a flag", {"--help=yes"}, {}, {}, "Option 'help' does not take an argument"},
      {"empty value for a flag", {"--emoji="}, {}, {}, "Option 'emoji' does not take an argument"},
      {"both forms of one flag", {"-h", "--help"}, {}, {}, "Option 'help' given more than once"},
      {"repetition found after all arguments", {"--color", "--color", "-x"}, {}, {}, "Unrecognized option: 'x'"},
      {"first repeated flag in table order",
       {"--no-color", "--no-color", "-vv"},
       {},
       {},
       "Option 'version' given more than once"},
      {"non-UTF-8 argument after the free one", {"a.toml", "b\xff\x41"}, {}, {}, "Unrecognized option: '\"b\\xFFA\"'"},
      {"non-UTF-8 argument before an unknown flag", {"-x", "\xc3"}, {}, {}, "Unrecognized option: '\"\\xC3\"'"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_command_line(c.args);
    if (c.error != nullptr) {
      // Stops the test here if parsing succeeded, since error() may not be read from a result that
      // holds a value.
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error().text, c.error);
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << parsed.error().text;
    // Goes through the whole flag table, so a flag that is set without being asked for fails the
    // row too.
    for (std::size_t id = 0; id < kFlagCount; ++id) {
      const bool expected = std::find(c.flags.begin(), c.flags.end(), id) != c.flags.end();
      EXPECT_EQ(parsed->has(static_cast<FlagId>(id)), expected) << kFlagTable[id].long_name;
    }
    EXPECT_EQ(parsed->free, c.free);
  }
}

TEST(CommandLine, EscapesArgumentsForDisplay) {
  EXPECT_EQ(quoted_escaped("plain é"), "\"plain é\"");
  EXPECT_EQ(quoted_escaped("tab\t\"q\"\\\n\r"), "\"tab\\t\\\"q\\\"\\\\\\n\\r\"");
  EXPECT_EQ(quoted_escaped(std::string("\x01\x7f", 2)), "\"\\u{1}\\u{7f}\"");
  // The literal is split because a hex escape takes every hex digit that follows, and "\x82A"
  // would be read as one escape. The bytes E2 82 begin a three-byte sequence that the A breaks
  // off, so both are escaped and the A stays as it is.
  EXPECT_EQ(quoted_escaped("\xe2\x82"
                           "A\x80"),
            "\"\\xE2\\x82A\\x80\"");
}

}  // namespace
}  // namespace marrowkit::cli

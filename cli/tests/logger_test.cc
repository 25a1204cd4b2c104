/*
 * Follows a log record from decision to bytes: LogFilter decides by level, target and message
 * text, format_log_record lays out the line, and Logger joins the two and writes to a file
 * descriptor. The formatter and the filter are first tested alone, with tables of inputs and exact
 * results, then together through a Logger. Directives are layered on the built-in rules, so the
 * expected results depend on those rules too.
 */
#include "cli/logger.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cli/log_filter.h"
#include "cli/log_format.h"
#include "cli/tests/test_support.h"

namespace marrowkit::cli {
namespace {

using logging::Level;

std::string formatted(Level level, std::string_view message, LogStyle style) {
  std::string out;
  format_log_record(out, level, message, style);
  return out;
}

TEST(LogFormat, WritesMarkerMessageAndColour) {
  const LogStyle plain{false, false};
  const LogStyle emoji{true, false};
  const LogStyle coloured{true, true};
  struct Case {
    Level level;
    std::string_view message;
    LogStyle style;
    std::string_view bytes;
  };
  // Lines after the first are indented by the width of the marker and its space: two columns for a
  // plain marker, three for an emoji, which is two columns wide. Only a line feed starts a new
  // line, so the carriage return stays in place, and a message ending with a line feed gets a last
  // line of just the indent. With colour, the closing reset comes before the final line feed.
  const Case cases[] = {
      {Level::kInfo, "Options read. Processing pack...", coloured,
       "\x1b[0m\x1b[36m\U0001F537 Options read. Processing pack...\x1b[0m\n"},
      {Level::kError, "bad", coloured, "\x1b[0m\x1b[1m\x1b[31m\u274C bad\x1b[0m\n"},
      {Level::kWarn, "w", coloured, "\x1b[0m\x1b[33m\u26A1 w\x1b[0m\n"},
      {Level::kDebug, "d", coloured, "\x1b[0m\x1b[32m\U0001F340 d\x1b[0m\n"},
      {Level::kTrace, "t", coloured, "\x1b[0m\x1b[37m\U0001F3C1 t\x1b[0m\n"},
      {Level::kError, "first\nsecond", plain, "! first\n  second\n"},
      {Level::kWarn, "w", plain, "* w\n"},
      {Level::kInfo, "i", plain, "- i\n"},
      {Level::kDebug, "d", plain, "# d\n"},
      {Level::kTrace, "t", plain, "> t\n"},
      {Level::kInfo, "ends with a line feed\n", emoji, "\U0001F537 ends with a line feed\n   \n"},
      {Level::kInfo, "two\nlines", coloured, "\x1b[0m\x1b[36m\U0001F537 two\n   lines\x1b[0m\n"},
      {Level::kTrace, "carriage\rreturn", plain, "> carriage\rreturn\n"},
      {Level::kInfo, "", plain, "- \n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatted(c.level, c.message, c.style), c.bytes);
  }
}

TEST(LogFilter, MatchesTheLongestTargetPrefix) {
  struct Case {
    std::string_view directives;
    Level level;
    std::string_view target;
    bool passes;
  };
  // The longest rule that is a prefix of the target decides: ferncrest::deflate falls under its
  // own error rule and loses Debug, while ferncrest::reduction gets debug from ferncrest. For a
  // target named twice the later level holds. A name without a level, or with nothing after the
  // equals sign, lets even Trace through. A bare level governs targets that no named rule matches.
  const Case cases[] = {
      {"", Level::kTrace, "marrowkit", true},
      {"", Level::kError, "ferncrest::png", false},
      {"", Level::kTrace, "marrowkit_cli", true},  // a plain text prefix
      {"off", Level::kError, "marrowkit", true},   // a bare level leaves named targets alone
      {"off", Level::kError, "sablewren", false},
      {"marrowkit=off", Level::kError, "marrowkit", false},
      {"marrowkit=info", Level::kInfo, "marrowkit", true},
      {"marrowkit=info", Level::kDebug, "marrowkit", false},
      {"marrowkit=INFO", Level::kDebug, "marrowkit", false},
      {"warn", Level::kWarn, "ferncrest", true},
      {"warn", Level::kInfo, "ferncrest", false},
      {"ferncrest=debug,ferncrest::deflate=error", Level::kDebug, "ferncrest::reduction", true},
      {"ferncrest=debug,ferncrest::deflate=error", Level::kDebug, "ferncrest::deflate", false},
      {"ferncrest=debug,ferncrest::deflate=error", Level::kDebug, "sablewren", false},
      {" sablewren , marrowkit=error ", Level::kTrace, "sablewren::ogg", true},
      {" sablewren , marrowkit=error ", Level::kWarn, "marrowkit", false},
      {"sablewren=", Level::kTrace, "sablewren", true},
      {"marrowkit=info,marrowkit=trace", Level::kTrace, "marrowkit", true},
  };
  for (const Case& c : cases) {
    // add_directives changes the filter, so each case needs a fresh one.
    LogFilter filter = LogFilter::builtin();
    std::string warnings;
    filter.add_directives(c.directives, warnings);
    EXPECT_EQ(filter.allows(c.level, c.target), c.passes) << "'" << c.directives << "' " << c.target;
    // Blanks around a directive and an empty specification are valid input and must not be
    // reported.
    EXPECT_EQ(warnings, "");
  }
}

TEST(LogFilter, WarnsAboutDirectivesItCannotRead) {
  struct Case {
    std::string_view directives;
    std::string_view warnings;
    bool ferncrest_passes;  // at Info
  };
  // A bad directive drops only itself: after ferncrest=a=b, the plain ferncrest still applies. The
  // warning quotes just the level when that is the unreadable part, and spells the escape byte as
  // the four characters \x1b, so the control sequence does not reach the terminal.
  const Case cases[] = {
      {"ferncrest=loud", "warning: invalid logging spec 'loud', ignoring it\n", false},
      {"ferncrest=a=b,ferncrest", "warning: invalid logging spec 'ferncrest=a=b', ignoring it\n", true},
      {"ferncrest/a/b", "warning: invalid logging spec 'ferncrest/a/b', ignoring it (too many '/'s)\n", false},
      {"ferncrest=\x1b[2J", "warning: invalid logging spec '\\x1b[2J', ignoring it\n", false},
  };
  for (const Case& c : cases) {
    LogFilter filter = LogFilter::builtin();
    std::string warnings;
    filter.add_directives(c.directives, warnings);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(filter.allows(Level::kInfo, "ferncrest"), c.ferncrest_passes) << c.directives;
    EXPECT_TRUE(filter.allows(Level::kTrace, "marrowkit"));
  }
}

TEST(LogFilter, TextAfterSlashFiltersMessagesAndMaxLevelFollowsDirectives) {
  LogFilter filter = LogFilter::builtin();
  std::string warnings;
  // The text after the slash has to occur in the message, whatever its target: png is in the first
  // message below and not in the second.
  filter.add_directives("marrowkit=warn/png", warnings);
  EXPECT_TRUE(filter.message_allowed("a.png: Optimized"));
  EXPECT_FALSE(filter.message_allowed("a.ogg: Optimized"));
  // The maximum moves down as well as up: marrowkit=warn replaces the built-in trace level and
  // lowers it, then ferncrest=debug raises it again.
  EXPECT_EQ(filter.max_level(), LevelFilter::kWarn);
  filter.add_directives("ferncrest=debug", warnings);
  EXPECT_EQ(filter.max_level(), LevelFilter::kDebug);
}

TEST(LogFilter, ComesFromMarrowkitLogThenLogFilter) {
  struct Case {
    std::map<std::string, std::string> env;
    bool marrowkit_info_passes;
    bool ferncrest_info_passes;
  };
  // LOG_FILTER counts only when MARROWKIT_LOG gives no usable value; the two are not merged, so
  // with both set ferncrest stays off. The byte 0xff cannot occur in UTF-8, so in the last case
  // MARROWKIT_LOG is passed over and marrowkit=off applies.
  const Case cases[] = {
      {{}, true, false},
      {{{"MARROWKIT_LOG", "off"}}, true, false},
      {{{"MARROWKIT_LOG", "marrowkit=off"}}, false, false},
      {{{"LOG_FILTER", "ferncrest"}}, true, true},
      {{{"MARROWKIT_LOG", "marrowkit=error"}, {"LOG_FILTER", "ferncrest"}}, false, false},
      {{{"MARROWKIT_LOG", "ferncrest\xff"}, {"LOG_FILTER", "marrowkit=off"}}, false, false},
  };
  for (const Case& c : cases) {
    const EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional(it->second);
    };
    std::string warnings;
    const LogFilter filter = log_filter_from_environment(env, warnings);
    EXPECT_EQ(filter.allows(Level::kInfo, "marrowkit"), c.marrowkit_info_passes);
    EXPECT_EQ(filter.allows(Level::kInfo, "ferncrest"), c.ferncrest_info_passes);
  }
}

TEST(Logger, WritesEachPassingRecordAsOneLine) {
  // Declared before the logger, so it is destroyed after it and the logger does not outlive the
  // file it writes to.
  testing::MemoryFile out;
  LogFilter filter = LogFilter::builtin();
  std::string warnings;
  filter.add_directives("marrowkit=debug", warnings);
  Logger logger(std::move(filter), LogStyle{false, false}, out.fd());
  EXPECT_FALSE(logger.enabled(Level::kTrace, "marrowkit"));  // above the maximum level
  EXPECT_FALSE(logger.enabled(Level::kError, "ferncrest"));
  EXPECT_TRUE(logger.enabled(Level::kDebug, "marrowkit"));
  logger.write(Level::kDebug, "marrowkit", "summary");
  logger.write(Level::kError, "marrowkit", "a\nb");
  EXPECT_EQ(out.content(), "# summary\n! a\n  b\n");
  // The line of an interruption is the last.
  logger.write_last(Level::kError, "marrowkit", "interrupted");
  // This record would pass the filter; it is dropped only because write_last came before it.
  logger.write(Level::kError, "marrowkit", "too late");
  EXPECT_EQ(out.content(), "# summary\n! a\n  b\n! interrupted\n");
}

}  // namespace
}  // namespace marrowkit::cli

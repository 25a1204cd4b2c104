/*
 * Checks how emoji and colour are switched on or off in two stages: a default worked out from
 * environment variables and from whether standard error is a terminal, then the pair of command
 * line flags applied to that default. The environment is a plain map behind an EnvLookup, so the
 * process's real variables play no part.
 */
#include "cli/presentation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace marrowkit::cli {
namespace {

using Env = std::map<std::string, std::string>;

// The returned function keeps a reference to the map, so the map must outlive it; here the maps
// live in the test's table.
EnvLookup lookup(const Env& env) {
  return [&env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

struct DefaultCase {
  const char* name;
  Env env;
  bool stderr_terminal;
  bool emoji;
  bool colour;
};

TEST(PresentationDefaults, FollowTheFirstRuleThatApplies) {
  // The order is the program's own variable, the generic one, the NO_ variable, then the terminal.
  // The first one defined decides, even with a value other than show, which means off. NO_
  // variables and WT_SESSION count by being defined, even when empty. On a terminal, TERM values
  // dumb and unknown turn off colour but not emojis, and a missing TERM turns off emojis unless
  // WT_SESSION is defined.
  const DefaultCase cases[] = {
      {"file, nothing defined", {}, false, false, false},
      {"file, COLOR show", {{"COLOR", "show"}}, false, false, true},
      {"file, WT_SESSION", {{"WT_SESSION", "1"}}, false, false, false},
      {"file, TERM", {{"TERM", "xterm"}}, false, false, false},
      {"terminal, TERM dumb", {{"TERM", "dumb"}}, true, true, false},
      {"terminal, TERM unknown", {{"TERM", "unknown"}}, true, true, false},
      {"terminal, TERM xterm", {{"TERM", "xterm-256color"}}, true, true, true},
      {"terminal, TERM empty", {{"TERM", ""}}, true, true, true},
      {"terminal, no TERM nor WT_SESSION", {}, true, false, true},
      {"terminal, WT_SESSION only", {{"WT_SESSION", ""}}, true, true, true},
      {"own variable show", {{"MARROWKIT_EMOJI", "show"}, {"MARROWKIT_COLOR", "show"}}, false, true, true},
      {"upper-case SHOW is not show", {{"EMOJI", "SHOW"}, {"COLOR", "SHOW"}}, true, false, false},
      {"empty value is off", {{"MARROWKIT_EMOJI", ""}, {"MARROWKIT_COLOR", ""}, {"TERM", "xterm"}}, true, false, false},
      {"first defined variable decides",
       {{"MARROWKIT_EMOJI", "no"}, {"EMOJI", "show"}, {"MARROWKIT_COLOR", "no"}, {"COLOR", "show"}},
       false,
       false,
       false},
      {"generic variable over the no variable",
       {{"EMOJI", "show"}, {"NO_EMOJI", "1"}, {"COLOR", "show"}, {"NO_COLOR", "1"}},
       false,
       true,
       true},
      {"no variables on a terminal",
       {{"NO_EMOJI", ""}, {"NO_COLOR", ""}, {"TERM", "xterm"}, {"WT_SESSION", "1"}},
       true,
       false,
       false},
  };
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(emoji_default(lookup(c.env), c.stderr_terminal), c.emoji);
    EXPECT_EQ(colour_default(lookup(c.env), c.stderr_terminal), c.colour);
  }
}

TEST(PresentationDefaults, FlagsChangeOnlyWhatGoesAgainstTheDefault) {
  struct Case {
    bool default_on, enable, disable, expected;
  };
  // Only the flag that opposes the default is looked at, so giving both flips it: a default of on
  // ends off, and off ends on.
  const Case cases[] = {
      {true, false, false, true},   {true, true, false, true},  {true, false, true, false},  {true, true, true, false},
      {false, false, false, false}, {false, true, false, true}, {false, false, true, false}, {false, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply_flag_pair(c.default_on, c.enable, c.disable), c.expected) << c.default_on << c.enable << c.disable;
  }
}

}  // namespace
}  // namespace marrowkit::cli

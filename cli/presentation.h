// Whether log lines carry emoji markers and colour. Each setting starts
// from a default worked out from the environment and the terminal test of
// standard error, and the command-line flags may then change it.
#ifndef MARROWKIT_CLI_PRESENTATION_H_
#define MARROWKIT_CLI_PRESENTATION_H_

#include "cli/environment.h"

namespace marrowkit::cli {

// MARROWKIT_EMOJI, then EMOJI ("show" means on, any other value off), then
// NO_EMOJI (off), then: off unless standard error is a terminal and
// WT_SESSION or TERM is defined.
bool emoji_default(const EnvLookup& env, bool stderr_is_terminal);

// MARROWKIT_COLOR, then COLOR ("show" means on), then NO_COLOR (off), then:
// off unless standard error is a terminal whose TERM is not "dumb" or
// "unknown" (an undefined TERM counts as a colour terminal).
bool colour_default(const EnvLookup& env, bool stderr_is_terminal);

// A setting after its pair of flags: the flag that goes against the
// default flips it, the other one is not consulted.
bool apply_flag_pair(bool default_on, bool enable_flag, bool disable_flag);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_PRESENTATION_H_

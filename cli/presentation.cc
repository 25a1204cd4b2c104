#include "cli/presentation.h"

#include <optional>
#include <string>

namespace marrowkit::cli {
namespace {

// The verdict of the first defined variable among the two "show" variables
// and the "no" variable, or nullopt when none is defined.
std::optional<bool> explicit_choice(const EnvLookup& env, const char* own, const char* generic, const char* negative) {
  for (const char* name : {own, generic}) {
    if (std::optional<std::string> value = env(name)) return *value == "show";
  }
  if (env(negative)) return false;
  return std::nullopt;
}

}  // namespace

bool emoji_default(const EnvLookup& env, bool stderr_is_terminal) {
  if (std::optional<bool> choice = explicit_choice(env, "MARROWKIT_EMOJI", "EMOJI", "NO_EMOJI")) {
    return *choice;
  }
  if (!stderr_is_terminal) return false;
  if (env("WT_SESSION")) return true;
  return env("TERM").has_value();
}

bool colour_default(const EnvLookup& env, bool stderr_is_terminal) {
  if (std::optional<bool> choice = explicit_choice(env, "MARROWKIT_COLOR", "COLOR", "NO_COLOR")) {
    return *choice;
  }
  if (!stderr_is_terminal) return false;
  const std::optional<std::string> term = env("TERM");
  return !(term && (*term == "dumb" || *term == "unknown"));
}

bool apply_flag_pair(bool default_on, bool enable_flag, bool disable_flag) {
  return default_on ? !disable_flag : enable_flag;
}

}  // namespace marrowkit::cli

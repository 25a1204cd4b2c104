// The program's command line: six value-less flags and free arguments.
//
// Parsing stops at the first free argument (everything after it is free,
// flag-like or not) and at "--". Each flag may be given at most once, in
// either of its forms; every argument must be valid UTF-8. The texts of
// CommandLineError are what the user sees.
#ifndef MARROWKIT_CLI_COMMAND_LINE_H_
#define MARROWKIT_CLI_COMMAND_LINE_H_

#include <array>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrowkit::cli {

struct FlagEntry {
  char short_name;  // '\0' for a flag with a long form only
  std::string_view long_name;
  std::string_view help;
};

// In this order: the help rows and the check for repeated flags follow it.
enum FlagId : std::size_t { kHelp, kVersion, kEmoji, kNoEmoji, kColor, kNoColor, kFlagCount };

inline constexpr std::array<FlagEntry, kFlagCount> kFlagTable{{
    {'h', "help", "Prints information about the command line arguments accepted by this application and exits"},
    {'v', "version", "Prints version and copyright information of the application, then exits"},
    {'\0', "emoji",
     "Always enable emojis in status messages. This is equivalent to setting the MARROWKIT_EMOJI "
     "or EMOJI environment variables to \"show\""},
    {'\0', "no-emoji",
     "Always disable emojis status messages. This is equivalent to defining the NO_EMOJI "
     "environment variable, or setting MARROWKIT_EMOJI or EMOJI to something else than \"show\""},
    {'\0', "color",
     "Always enable color in messages. This is equivalent to setting the MARROWKIT_COLOR or COLOR "
     "environment variables to \"show\""},
    {'\0', "no-color",
     "Always disable color in messages. This is equivalent to defining the NO_COLOR environment "
     "variable, or setting MARROWKIT_COLOR or COLOR to something else than \"show\""},
}};

struct CommandLine {
  // present[id]: whether the flag of kFlagTable[id] was given.
  std::array<bool, kFlagCount> present{};
  // The free arguments, in order; only the first one is used.
  std::vector<std::string> free;

  bool has(FlagId id) const {
    return present[id];
  }
};

struct CommandLineError {
  std::string text;
};

// Parses the arguments without the program name.
std::expected<CommandLine, CommandLineError> parse_command_line(std::span<const std::string> args);

// `bytes` as a double-quoted string with special characters escaped and
// bytes that are not UTF-8 written as \xNN; how an argument that is not
// valid UTF-8 is shown.
std::string quoted_escaped(std::string_view bytes);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_COMMAND_LINE_H_

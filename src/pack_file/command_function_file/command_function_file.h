// CommandFunctionFile: the pack-file kind of game command functions
// (.mcfunction). Every line is checked: a command must not begin with "/"
// or "//". Minifying drops comment ("#") and blank lines and trims
// commands; otherwise every line is copied as read. A byte order mark at
// the start of line 1 is removed in both modes.
//
// The game joins a line that ends in a backslash (once trimmed of every
// character up to U+0020) with the next one, whatever that holds. So the
// line after it is part of a command: never checked, dropped or rejected,
// only trimmed (a blank last one still ends with its LF, so that it stays a
// line); a comment that ends in a backslash is kept; and trimming never
// leaves a backslash at the end of a line that the game does not see there. The stream yields one chunk
// per kept line, an error item per rejected line (reading goes on), and a
// "Error while reading a line" item after which it ends.
#ifndef MARROWKIT_SRC_PACK_FILE_COMMAND_FUNCTION_FILE_COMMAND_FUNCTION_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_COMMAND_FUNCTION_FILE_COMMAND_FUNCTION_FILE_H_

#include <cstddef>

#include "src/options/file_options.h"
#include "src/pack_file/pack_file.h"

namespace marrowkit {

class CommandFunctionFile {
 public:
  // Longest accepted line, in bytes with the CR that ends it, if any.
  static constexpr std::size_t kMaxLineLength = 16 * 1024 * 1024;

  explicit CommandFunctionFile(PackFileInput<CommandFunctionFileOptions> input) : input_(std::move(input)) {}

  // The stream over the file; reads nothing yet.
  OptimizedPackFile process() &&;

 private:
  PackFileInput<CommandFunctionFileOptions> input_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_COMMAND_FUNCTION_FILE_COMMAND_FUNCTION_FILE_H_

// CommandFunctionFileError: why a command-function file was rejected: its
// lines could not be read, or a line is a command written the way the game
// refuses (a leading slash, or a "//" comment).
#ifndef MARROWKIT_SRC_PACK_FILE_COMMAND_FUNCTION_FILE_COMMAND_FUNCTION_FILE_ERROR_H_
#define MARROWKIT_SRC_PACK_FILE_COMMAND_FUNCTION_FILE_COMMAND_FUNCTION_FILE_ERROR_H_

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/pack_file/line_reader/line_number.h"
#include "src/pack_file/line_reader/text_line_read.h"

namespace marrowkit {

class CommandFunctionFileError {
 public:
  using TextLineRead = marrowkit::TextLineRead;
  struct GratuitousLeadingSlash {
    LineNumber line;
  };
  struct DoubleSlashComment {
    LineNumber line;
  };
  using Value = std::variant<TextLineRead, GratuitousLeadingSlash, DoubleSlashComment>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> CommandFunctionFileError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  std::string text() const;
  // The variant name with its field in parentheses.
  std::string debug_text() const;

 private:
  Value value_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_COMMAND_FUNCTION_FILE_COMMAND_FUNCTION_FILE_ERROR_H_

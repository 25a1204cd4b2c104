/*
 * Renders each rejection as a message for the user and as a debug form. Both methods visit the
 * variant with one lambda per alternative, so adding an alternative breaks the build until both
 * handle it.
 */
#include "src/pack_file/command_function_file/command_function_file_error.h"

#include "src/util/overloaded.h"

namespace marrowkit {

// CommandFunctionFileStream puts this text in the PackFileError it yields, and the tests compare
// it in full, so a change of wording must be made there too.
std::string CommandFunctionFileError::text() const {
  return std::visit(Overloaded{
                        [](const TextLineRead& e) { return e.text(); },
                        [](const GratuitousLeadingSlash& e) {
                          return "Format error: Gratuitous leading slash in command at line " + e.line.text() +
                                 ". Please remove it";
                        },
                        [](const DoubleSlashComment& e) {
                          return "Format error: Comment delimited by a double slash at line " + e.line.text() +
                                 ". Please use # instead";
                        },
                    },
                    value_);
}

std::string CommandFunctionFileError::debug_text() const {
  return std::visit(
      Overloaded{
          [](const TextLineRead& e) { return e.debug_text(); },
          [](const GratuitousLeadingSlash& e) { return "GratuitousLeadingSlash(" + e.line.debug_text() + ")"; },
          [](const DoubleSlashComment& e) { return "DoubleSlashComment(" + e.line.debug_text() + ")"; },
      },
      value_);
}

}  // namespace marrowkit

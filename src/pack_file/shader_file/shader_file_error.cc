/*
 * Builds the messages users see from the two error variants; the outer text puts its own prefix
 * before the inner one, so a missing main starts with "Shader error: Non-included shaders".
 */
#include "src/pack_file/shader_file/shader_file_error.h"

#include "src/util/overloaded.h"

namespace marrowkit {

std::string ShaderProcessingError::text() const {
  return std::visit(
      Overloaded{
          [](const glsl::SyntaxError& e) { return "Syntax error: " + e.text(); },
          [](const MissingMainFunction&) {
            // std::visit needs one return type from the whole overload set, and a bare literal
            // would give const char*.
            return std::string("Non-included shaders must define a main function, but it was not defined");
          },
          [](const Utf8Error& e) { return "Invalid encoding: " + e.text(); },
      },
      value_);
}

std::string ShaderFileError::text() const {
  return std::visit(Overloaded{
                        [](const ShaderProcessingError& e) { return "Shader error: " + e.text(); },
                        [](const IoError& e) { return "I/O error: " + e.text(); },
                    },
                    value_);
}

}  // namespace marrowkit

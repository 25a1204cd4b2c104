// The errors of the shader kind: ShaderProcessingError, why a source could
// not be parsed (a syntax error of the GLSL facility, a missing main
// function, text that is not UTF-8), and ShaderFileError, the kind's error
// (such a source, or a failed read). text() is the whole message users
// see.
#ifndef MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_FILE_ERROR_H_
#define MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_FILE_ERROR_H_

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/glsl/syntax_error.h"
#include "src/util/io_error.h"
#include "src/util/utf8.h"

namespace marrowkit {

class ShaderProcessingError {
 public:
  struct MissingMainFunction {
    friend bool operator==(const MissingMainFunction&, const MissingMainFunction&) = default;
  };
  // Syntax (the facility's lexing, preprocessing or parsing error),
  // MissingMainFunction, InvalidEncoding (where the text after the byte
  // order mark stops being UTF-8).
  using Value = std::variant<glsl::SyntaxError, MissingMainFunction, Utf8Error>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> ShaderProcessingError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  // "Syntax error: " + the facility's message with its position;
  // "Non-included shaders must define a main function, but it was not
  // defined"; "Invalid encoding: " + the decoding error.
  std::string text() const;

 private:
  Value value_;
};

class ShaderFileError {
 public:
  // InvalidShader, Io.
  using Value = std::variant<ShaderProcessingError, IoError>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> ShaderFileError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  // "Shader error: " + the processing error's text, or "I/O error: " + the
  // system's message.
  std::string text() const;

 private:
  Value value_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_FILE_ERROR_H_

// SyntaxError: the one error of the GLSL facility, for lexical,
// preprocessor and grammatical faults alike, and for input that exceeds a
// nesting or expansion limit. It names the position of the fault.
#ifndef MARROWKIT_SRC_GLSL_SYNTAX_ERROR_H_
#define MARROWKIT_SRC_GLSL_SYNTAX_ERROR_H_

#include <cstdint>
#include <string>

namespace marrowkit::glsl {

struct SyntaxError {
  // What is wrong, without the position, e.g. "expected ';' but found '}'".
  std::string message;
  // The source and the byte offset of the fault.
  std::uint32_t source = 0;
  std::uint32_t offset = 0;
  // 1-based line and column (in characters) of that offset. Lines end at a
  // line feed, a carriage return or both together.
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  // The path of an included file; empty for a registered source.
  std::string path;

  // "line L, column C: " and the message; an included file's path comes
  // first ("PATH, line L, column C: ...").
  std::string text() const;
};

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_SYNTAX_ERROR_H_

/*
 * Builds the one-line text of a syntax error: path if set, then position, then message, without a
 * final line feed.
 */
#include "src/glsl/syntax_error.h"

#include "src/glsl/concat.h"

namespace marrowkit::glsl {

std::string SyntaxError::text() const {
  std::string out;
  if (!path.empty()) out += concat(path, ", ");
  out += concat("line ", std::to_string(line), ", column ", std::to_string(column), ": ", message);
  return out;
}

}  // namespace marrowkit::glsl

// transform_segment_fragment: the second chance of an include segment that
// is no translation unit. Its text is tried as the body of a function
// ("void main() {", a line feed, the text, a line feed, "}"), and, if that
// does not parse, as an expression (the same, with ";}" at the end). The
// statements of the body, or the expression, are printed alone.
//
// Nothing may be lost or change its meaning where the segment is
// included, so the input is copied instead when the text holds a
// directive, when the wrapper holds anything beside the one function, when
// the body is empty, when the expression is not the body's only statement,
// or when the printed form would bind differently to the text around it:
// an expression whose outermost parentheses the printer drops ("(a + b)"
// after "2.0 *"), a statement whose braces kept an "else" that follows
// from binding to an "if" inside it. Under keep_as_is a text that parses
// either way is copied. When neither parses, the error is the
// expression's, its line numbers one higher than the file's.
#ifndef MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SEGMENT_ATTEMPTS_H_
#define MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SEGMENT_ATTEMPTS_H_

#include <expected>
#include <string_view>

#include "src/glsl/parse_options.h"
#include "src/options/file_options.h"
#include "src/pack_file/shader_file/shader_file_error.h"
#include "src/pack_file/shader_file/shader_transform.h"

namespace marrowkit {

std::expected<ShaderOutput, ShaderFileError> transform_segment_fragment(std::string_view source,
                                                                        const glsl::ParseOptions& options,
                                                                        ShaderSourceTransformationStrategy strategy);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SEGMENT_ATTEMPTS_H_

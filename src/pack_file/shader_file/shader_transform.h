// transform_shader: one shader source minified, prettified, or validated
// and copied. The output is the printed text (placeholders turned back
// into `#moj_import` lines, no byte order mark, no final line feed), or the
// word that the input's own bytes are the output, byte order mark and all:
// under keep_as_is, and whenever parse_shader_source says copy. The source
// is parsed in every case, so keep_as_is still reports syntax errors and
// a missing main function.
//
// transform_segment_fragment: the second chance of an include segment that
// is no translation unit. Its text is tried as the body of a function
// ("void main() {", a line feed, the text, a line feed, "}"), and, if that
// does not parse, as an expression (the same, with ";}" at the end). The
// statements of the body, or the expression, are printed alone. The
// attempt copies the input instead when its text holds a directive, when
// the wrapper holds anything beside the one function, when the body is
// empty, or when the expression is not the body's only statement, so
// nothing is ever lost. Under keep_as_is a text that parses either way is
// copied. When neither parses, the error is the expression's, its line
// numbers one higher than the file's.
#ifndef MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_TRANSFORM_H_
#define MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_TRANSFORM_H_

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "src/glsl/parse_options.h"
#include "src/options/file_options.h"
#include "src/pack_file/shader_file/shader_file_error.h"

namespace marrowkit {

inline constexpr std::string_view kShaderMinified = "Minified";
inline constexpr std::string_view kShaderPrettified = "Prettified";
inline constexpr std::string_view kShaderValidatedAndCopied = "Validated and copied";

struct ShaderOutput {
  std::string_view status;
  // The new text; nullopt when the output is the input unchanged.
  std::optional<std::string> text;
};

std::expected<ShaderOutput, ShaderFileError> transform_shader(std::string_view source,
                                                              const glsl::ParseOptions& options, bool main_required,
                                                              ShaderSourceTransformationStrategy strategy);

std::expected<ShaderOutput, ShaderFileError> transform_segment_fragment(std::string_view source,
                                                                        const glsl::ParseOptions& options,
                                                                        ShaderSourceTransformationStrategy strategy);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_TRANSFORM_H_

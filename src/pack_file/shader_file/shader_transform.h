// transform_shader: one shader source minified, prettified, or validated
// and copied. The output is the printed text (placeholders turned back
// into `#moj_import` lines, no byte order mark, no final line feed), or the
// word that the input's own bytes are the output, byte order mark and all:
// under keep_as_is, and whenever parse_shader_source says copy. The source
// is parsed in every case, so keep_as_is still reports syntax errors and
// a missing main function.
#ifndef MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_TRANSFORM_H_
#define MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_TRANSFORM_H_

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "src/glsl/parse_options.h"
#include "src/glsl/printer.h"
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

inline constexpr ShaderOutput kShaderCopied{kShaderValidatedAndCopied, std::nullopt};

std::expected<ShaderOutput, ShaderFileError> transform_shader(std::string_view source,
                                                              const glsl::ParseOptions& options, bool main_required,
                                                              ShaderSourceTransformationStrategy strategy);

// The compact preset for minify, the readable one for prettify.
const glsl::PrinterSettings& shader_printer_settings(ShaderSourceTransformationStrategy strategy);

// Text printed under minify or prettify as the output, with its
// placeholders restored when imports were seen.
ShaderOutput printed_shader(std::string text, bool imports_seen, ShaderSourceTransformationStrategy strategy);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_TRANSFORM_H_

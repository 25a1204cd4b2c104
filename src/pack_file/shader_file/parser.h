// parse_shader_source: one shader file's bytes to a translation unit that
// may be printed in a new form, or the word that the file must be copied
// as it is.
//
// The text after one leading UTF-8 byte order mark must be UTF-8. It is
// preprocessed and parsed (the full parse) with `#moj_import` targets
// served as placeholder pragmas (src/glsl/moj_import_placeholders.h) and
// the relative marker as the only include directory. Then:
// - main not required: a source without directives gives its translation
//   unit; any directive at all (even #version or an import) says copy.
// - main required: a source without a definition `void main()` (a body, no
//   qualifier, array or parameter; the name after macro expansion) fails
//   with MissingMainFunction, whatever its directives. Without directives
//   it gives its translation unit. One that holds #define, #undef or a
//   conditional says copy: the game defines macros of its own when it
//   loads a shader, so no branch taken here may stand in for the source.
//   Any other is parsed a second time, as written, without its macro and
//   conditional lines and without preprocessing; if that parses, its
//   #version, #extension and #pragma directives (the import placeholders
//   among them) are put back into the preprocessed translation unit,
//   otherwise it says copy.
// Nothing outlives a call but the pattern of the second pass, built once
// and shared read-only by all threads.
#ifndef MARROWKIT_SRC_PACK_FILE_SHADER_FILE_PARSER_H_
#define MARROWKIT_SRC_PACK_FILE_SHADER_FILE_PARSER_H_

#include <expected>
#include <optional>
#include <string_view>

#include "src/glsl/ast.h"
#include "src/glsl/parse_options.h"
#include "src/glsl/preprocessor.h"
#include "src/glsl/syntax_error.h"
#include "src/pack_file/shader_file/shader_file_error.h"

namespace marrowkit {

// What every parse of the shader kind assumes: GLSL 110 for a source
// without #version, a plain-parse source number no registered source
// gets, no Vulkan semantics.
inline constexpr glsl::ParseOptions kShaderParseOptions{
    .default_version = 110,
    .source_number = 0x8000'0000,
    .vulkan_semantics = false,
};

struct ParsedShaderSource {
  glsl::TranslationUnit unit;
  // A `#moj_import` was expanded: the printed text holds placeholder lines
  // to restore.
  bool imports_seen = false;
};

// nullopt: copy the source unchanged.
std::expected<std::optional<ParsedShaderSource>, ShaderProcessingError> parse_shader_source(
    const glsl::ParseOptions& options, std::string_view source, bool main_required);

// The text after one leading byte order mark, or InvalidEncoding with the
// offset in that text.
std::expected<std::string_view, ShaderProcessingError> shader_text(std::string_view source);

struct PreprocessedShader {
  glsl::PreprocessedTranslationUnit parsed;
  bool imports_seen = false;
};

// The full parse of `text` with the placeholder file system and the
// relative marker as the only include directory.
std::expected<PreprocessedShader, glsl::SyntaxError> preprocess_shader(std::string_view text,
                                                                       const glsl::ParseOptions& options);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_SHADER_FILE_PARSER_H_

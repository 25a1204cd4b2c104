// The second pass of a shader that must define main and holds directives:
// does it still parse, without preprocessing, once its macro and
// conditional lines are gone? Only then may its preprocessed translation
// unit, with its #version, #extension and #pragma lines put back, stand
// in for it.
#ifndef MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SECOND_PASS_H_
#define MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SECOND_PASS_H_

#include <string>
#include <string_view>

#include "src/glsl/parse_options.h"

namespace marrowkit {

// `text` with every backslash-newline (LF or CR LF) deleted, so continued
// lines join, then every line that is "#" alone or a #define, #undef, #if
// (#ifdef, #ifndef), #else, #elif, #endif, #error or #line directive
// deleted up to its line feed, together with the white space (blank lines
// among it) that leads up to its "#". A carriage return before the line
// feed goes with the line; #version, #extension, #pragma and #moj_import
// lines stay.
std::string without_macro_directive_lines(std::string_view text);

// Whether without_macro_directive_lines(text) parses without preprocessing.
bool parses_without_macro_directives(std::string_view text, const glsl::ParseOptions& options);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SECOND_PASS_H_

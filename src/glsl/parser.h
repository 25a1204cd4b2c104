// The plain parse: GLSL text lexed and parsed as a translation unit with no
// preprocessing. Macros are not expanded and nothing is included; the
// directive lines #version, #extension, #pragma and #moj_import become
// directive nodes where they stand between external declarations. Any
// other directive, or one of these inside a function, is a SyntaxError.
// The first #version line chooses the keywords; without one,
// ParseOptions::default_version does. Positions carry
// ParseOptions::source_number.
#ifndef MARROWKIT_SRC_GLSL_PARSER_H_
#define MARROWKIT_SRC_GLSL_PARSER_H_

#include <expected>
#include <string_view>

#include "src/glsl/ast.h"
#include "src/glsl/parse_options.h"
#include "src/glsl/syntax_error.h"

namespace marrowkit::glsl {

std::expected<TranslationUnit, SyntaxError> parse_without_preprocessing(std::string_view text,
                                                                        const ParseOptions& options);

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_PARSER_H_

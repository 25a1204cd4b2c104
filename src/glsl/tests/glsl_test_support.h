// Helpers of the GLSL tests: the full parse that the shader kind runs (the
// placeholder file system, the marker as include directory, directives put
// back), and printing to a string.
#ifndef MARROWKIT_SRC_GLSL_TESTS_GLSL_TEST_SUPPORT_H_
#define MARROWKIT_SRC_GLSL_TESTS_GLSL_TEST_SUPPORT_H_

#include <expected>
#include <string>
#include <string_view>

#include "src/glsl/ast.h"
#include "src/glsl/parse_options.h"
#include "src/glsl/printer.h"
#include "src/glsl/syntax_error.h"

namespace marrowkit::glsl::support {

struct ParsedShader {
  TranslationUnit unit;
  bool imports_seen = false;
};

// Preprocesses and parses `text` with `#moj_import` placeholders, then puts
// its #version, #extension and #pragma directives back.
std::expected<ParsedShader, SyntaxError> parse_shader(std::string_view text, const ParseOptions& options = {});

std::string print(const TranslationUnit& unit, const PrinterSettings& settings);

// `text` parsed by parse_shader and printed, placeholders restored; a
// failed parse gives "error: " and the error's text.
std::string reprint(std::string_view text, const PrinterSettings& settings);

}  // namespace marrowkit::glsl::support

#endif  // MARROWKIT_SRC_GLSL_TESTS_GLSL_TEST_SUPPORT_H_

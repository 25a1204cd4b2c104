// Reading the directive lines that become nodes: #version, #extension and
// #moj_import, shared by the preprocessor and the parse without
// preprocessing. An error is the message for the directive's name. Internal
// to the GLSL library.
#ifndef MARROWKIT_SRC_GLSL_DIRECTIVE_LINES_H_
#define MARROWKIT_SRC_GLSL_DIRECTIVE_LINES_H_

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "src/glsl/directive.h"
#include "src/glsl/token.h"

namespace marrowkit::glsl {

// The tokens after "version": a decimal number, then optionally "core",
// "compatibility" or "es".
std::expected<VersionDirective, std::string> read_version_line(std::span<const Token> tokens);

// The tokens after "extension": NAME : BEHAVIOR.
std::expected<ExtensionDirective, std::string> read_extension_line(std::span<const Token> tokens);

// The raw text after "moj_import": <PATH> or "PATH", then nothing but white
// space or a comment.
std::expected<MojImportDirective, std::string> read_moj_import_line(std::string_view text);

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_DIRECTIVE_LINES_H_

// The grammar of GLSL over a list of tokens that preprocessing (or a plain
// lexing) produced. Internal to the GLSL library: callers use
// Preprocessor::parse or parse_without_preprocessing.
#ifndef MARROWKIT_SRC_GLSL_TOKEN_PARSER_H_
#define MARROWKIT_SRC_GLSL_TOKEN_PARSER_H_

#include <cstdint>
#include <expected>
#include <span>

#include "src/glsl/ast.h"
#include "src/glsl/directive.h"
#include "src/glsl/source_table.h"
#include "src/glsl/syntax_error.h"
#include "src/glsl/token.h"

namespace marrowkit::glsl {

struct TokenParserInput {
  // The tokens, the last of them kEnd.
  std::span<const Token> tokens;
  // What kDirective tokens index: directive lines kept as nodes.
  std::span<const DirectiveNode> directives;
  // The keyword version (keyword_version) of the source.
  std::uint32_t version = 110;
  const SourceTable* sources = nullptr;
};

std::expected<TranslationUnit, SyntaxError> parse_tokens(const TokenParserInput& input);

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_TOKEN_PARSER_H_

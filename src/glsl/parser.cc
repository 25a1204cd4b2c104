/*
 * Lexes GLSL text into one token list in which an accepted directive line shrinks to a single
 * kDirective token, then gives the list to parse_tokens. That token holds an index into a side
 * list of directive nodes, so the two lists must be built in step. Newlines are dropped on the
 * way, which is why directive lines have to be recognised here, while line ends can still be seen.
 * On both ways out of the loop that lead to parse_tokens, the list is closed by the kEnd token.
 */
#include "src/glsl/parser.h"

#include <vector>

#include "src/glsl/concat.h"
#include "src/glsl/directive_lines.h"
#include "src/glsl/keywords.h"
#include "src/glsl/lexer.h"
#include "src/glsl/source_table.h"
#include "src/glsl/token_parser.h"

namespace marrowkit::glsl {

std::expected<TranslationUnit, SyntaxError> parse_without_preprocessing(std::string_view text,
                                                                        const ParseOptions& options) {
  SourceTable sources;
  sources.add(options.source_number, "", text);
  Lexer lexer(text, options.source_number, sources);
  std::vector<Token> tokens;
  std::vector<DirectiveNode> directives;
  std::uint32_t version = keyword_version(options.default_version, "");
  bool version_seen = false;
  while (true) {
    auto token = lexer.next();
    if (!token) return std::unexpected(std::move(token.error()));
    if (token->kind == TokenKind::kEnd) {
      tokens.push_back(*token);
      break;
    }
    if (token->kind == TokenKind::kNewline) continue;
    // A '#' that does not begin its line is no directive; it goes on to the token parser like any
    // other token.
    if (!token->is("#") || !token->line_start) {
      tokens.push_back(*token);
      continue;
    }
    auto name = lexer.next();
    if (!name) return std::unexpected(std::move(name.error()));
    const std::string_view word = name->kind == TokenKind::kIdentifier ? name->text : std::string_view();
    std::expected<DirectiveNode, std::string> node = std::unexpected(std::string());
    Token line_end;
    if (word == "pragma" || word == "moj_import") {
      const std::string rest(lexer.rest_of_line());
      if (word == "pragma") {
        node = PragmaDirective{rest};
      } else if (auto import = read_moj_import_line(rest)) {
        node = *import;
      } else {
        node = std::unexpected(std::move(import.error()));
      }
      // rest_of_line() supplied the raw text. line_tokens() is still needed to move past the line
      // and to fill line_end, which closes the span below and tells whether the text ended here.
      if (auto skipped = lexer.line_tokens(line_end); !skipped) return std::unexpected(std::move(skipped.error()));
    } else if (word == "version" || word == "extension") {
      auto line = lexer.line_tokens(line_end);
      if (!line) return std::unexpected(std::move(line.error()));
      if (word == "version") {
        auto read = read_version_line(*line);
        if (read && !version_seen) {
          version_seen = true;
          version = keyword_version(read->number, read->profile);
        }
        node = read ? std::expected<DirectiveNode, std::string>(*read) : std::unexpected(read.error());
      } else {
        auto read = read_extension_line(*line);
        node = read ? std::expected<DirectiveNode, std::string>(*read) : std::unexpected(read.error());
      }
    } else {
      const std::string shown = name->kind == TokenKind::kNewline ? std::string("#") : concat("#", name->text);
      return std::unexpected(sources.error_at(name->span.source, name->span.start,
                                              concat("the preprocessor directive '", shown, "' is not expected here")));
    }
    if (!node) return std::unexpected(sources.error_at(name->span.source, name->span.start, std::move(node.error())));
    Token directive;
    directive.kind = TokenKind::kDirective;
    // The index the node is about to get, so it has to be read before the push_back below: the
    // first directive gets 0.
    directive.directive = static_cast<std::uint32_t>(directives.size());
    directive.span = SourceSpan{options.source_number, token->span.start, line_end.span.start};
    directives.push_back(std::move(*node));
    tokens.push_back(directive);
    // The kEnd token has already been consumed with the directive's line, so it is passed on from
    // here and the loop stops without asking the lexer again.
    if (line_end.kind == TokenKind::kEnd) {
      tokens.push_back(line_end);
      break;
    }
  }
  return parse_tokens(TokenParserInput{tokens, directives, version, &sources});
}

}  // namespace marrowkit::glsl

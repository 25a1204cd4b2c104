// Token: one preprocessing token of GLSL, as the lexer, the preprocessor and
// the parser pass it on. Internal to the GLSL library.
#ifndef MARROWKIT_SRC_GLSL_TOKEN_H_
#define MARROWKIT_SRC_GLSL_TOKEN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/glsl/source_span.h"

namespace marrowkit::glsl {

enum class TokenKind : std::uint8_t {
  kIdentifier,
  // A preprocessing number: a digit, or a dot and a digit, then letters,
  // digits, dots, underscores and exponent signs. The parser checks it.
  kNumber,
  kPunctuator,
  // One character (a whole UTF-8 sequence) outside GLSL's character set.
  kOther,
  kNewline,
  // A directive line kept as a node (parses without preprocessing only);
  // `directive` indexes the parsed directives.
  kDirective,
  kEnd,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  // Only white space or comments stand before it on its line.
  bool line_start = false;
  // White space or a comment stands right before it.
  bool space_before = false;
  // An identifier naming a macro that was being expanded when it was read:
  // it is never expanded.
  bool no_expand = false;
  std::uint32_t directive = 0;
  // Points into the source text (line continuations removed) or into the
  // preprocessor's own storage.
  std::string_view text;
  SourceSpan span;

  bool is(std::string_view punctuator) const {
    // Punctuators are one to three characters: compare by hand.
    if (kind != TokenKind::kPunctuator || text.size() != punctuator.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != punctuator[i]) return false;
    }
    return true;
  }
};

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_TOKEN_H_

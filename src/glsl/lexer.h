// Lexer: the preprocessing tokens of one source text. Line continuations (a
// backslash before a line end) are removed first, wherever they stand;
// comments count as white space; every line end (line feed, carriage
// return, or both together) is a kNewline token. Token positions are
// offsets in the original text. Internal to the GLSL library.
#ifndef MARROWKIT_SRC_GLSL_LEXER_H_
#define MARROWKIT_SRC_GLSL_LEXER_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/glsl/source_table.h"
#include "src/glsl/syntax_error.h"
#include "src/glsl/token.h"

namespace marrowkit::glsl {

class Lexer {
 public:
  // `text` must outlive the lexer and the tokens it returns; `table` is used
  // for the position of an error only.
  Lexer(std::string_view text, std::uint32_t source, const SourceTable& table);
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // The next token; kEnd at the end, again and again. Fails only on a
  // block comment that does not end.
  std::expected<Token, SyntaxError> next();

  // The tokens up to the end of the current line; `line_end` gets the
  // kNewline (or kEnd) token that ends it.
  std::expected<std::vector<Token>, SyntaxError> line_tokens(Token& line_end);

  // The rest of the current line, raw, from after the white space that
  // follows the last token up to its line end (not consumed), with a block
  // comment that runs past the line end cut off (it is lexed as a comment
  // again). Used for the text of #pragma, #error and #moj_import.
  std::string_view rest_of_line();

  // Where the lexer stands in the text without continuations, and the text
  // from such a mark up to the start of the token read last.
  std::size_t mark() const {
    return position_;
  }
  std::string_view text_to_last_token(std::size_t mark) const;

 private:
  bool at(std::size_t i, char c) const {
    return i < text_.size() && text_[i] == c;
  }
  std::uint32_t original(std::size_t clean) const;
  // Skips white space and comments; false on a block comment that does not
  // end, whose start is then `open_comment`.
  bool skip_space(bool& skipped, std::size_t& open_comment);

  std::string cleaned_;  // the text without line continuations, when it had any
  std::string_view text_;
  // (offset in text_, bytes removed before it) for each removed continuation.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> removed_;
  std::uint32_t source_;
  const SourceTable& table_;
  std::size_t position_ = 0;
  std::size_t last_start_ = 0;
  bool line_start_ = true;
};

// Whether `c` may stand in an identifier after its first character.
inline bool is_identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_LEXER_H_

/*
 * Scans one source text from front to back and cuts it into preprocessing tokens. The constructor
 * copies the text only when there are line continuations to drop. Later offsets all run over
 * text_, and original() maps them back for spans and error positions. next() skips blanks and
 * comments, chooses the token kind by first character and moves position_ on. line_tokens() loops
 * over next(), while rest_of_line() moves the same cursor without making tokens.
 * text_to_last_token() depends on last_start_, which next() sets.
 */
#include "src/glsl/lexer.h"

#include <algorithm>

namespace marrowkit::glsl {
namespace {

bool is_line_end(char c) {
  return c == '\n' || c == '\r';
}

bool is_identifier_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the punctuator at the start of `rest`, 0 when there is none.
std::size_t punctuator_length(std::string_view rest) {
  // `rest` must not be empty. next() calls this only with at least one character left.
  const char c = rest[0];
  const char d = rest.size() > 1 ? rest[1] : '\0';
  switch (c) {
    case '<':
    case '>':
      // Longest match first: "<<=" gives 3, "<<" and "<=" give 2, a lone "<" gives 1.
      if (d == c) return rest.size() > 2 && rest[2] == '=' ? 3 : 2;
      return d == '=' ? 2 : 1;
    case '+':
    case '-':
    case '&':
    case '|':
    case '^':
      return d == c || d == '=' ? 2 : 1;
    case '*':
    case '/':
    case '%':
    case '=':
    case '!':
      return d == '=' ? 2 : 1;
    case '#':
      return d == '#' ? 2 : 1;
    case '~':
    case '?':
    case ':':
    case ';':
    case ',':
    case '.':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
      return 1;
    default:
      return 0;
  }
}

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray
// byte, so that lexing always moves on).
std::size_t sequence_length(unsigned char lead) {
  // 0xC0, 0xC1 and bytes above 0xF4 never begin valid UTF-8, so they count as stray. The bytes
  // after the lead are not checked here.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

}  // namespace

Lexer::Lexer(std::string_view text, std::uint32_t source, const SourceTable& table)
    : text_(text), source_(source), table_(table) {
  // Line continuations: backslash, then a line feed, a carriage return or
  // both. Most sources have none and are lexed in place.
  std::size_t at = text.find('\\');
  // A backslash before anything but a line end is an ordinary character, so the search goes on
  // past it.
  while (at != std::string_view::npos && !(at + 1 < text.size() && is_line_end(text[at + 1]))) {
    at = text.find('\\', at + 1);
  }
  if (at == std::string_view::npos) return;
  cleaned_.reserve(text.size());
  std::uint32_t removed = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 1 < text.size() && is_line_end(text[i + 1])) {
      const std::size_t length = (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n') ? 3 : 2;
      removed += static_cast<std::uint32_t>(length);
      // The total is cumulative. For "ab", a continuation of 2 bytes, then "cd", the entry is (2,
      // 2), so clean offset 2 maps to 4 while offset 1 stays 1.
      removed_.emplace_back(static_cast<std::uint32_t>(cleaned_.size()), removed);
      i += length;
    } else {
      cleaned_.push_back(text[i++]);
    }
  }
  // The view points into this object's own string, which stays valid because the lexer cannot be
  // copied.
  text_ = cleaned_;
}

std::uint32_t Lexer::original(std::size_t clean) const {
  const auto position = static_cast<std::uint32_t>(clean);
  // Finds the last entry at or before the position. Of several continuations in a row, which share
  // one clean offset, the last holds the full total.
  auto it = std::upper_bound(removed_.begin(), removed_.end(), position,
                             [](std::uint32_t value, const auto& entry) { return value < entry.first; });
  return it == removed_.begin() ? position : position + std::prev(it)->second;
}

bool Lexer::skip_space(bool& skipped, std::size_t& open_comment) {
  while (position_ < text_.size()) {
    const char c = text_[position_];
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
      ++position_;
    } else if (c == '/' && at(position_ + 1, '/')) {
      while (position_ < text_.size() && !is_line_end(text_[position_])) ++position_;
    } else if (c == '/' && at(position_ + 1, '*')) {
      const std::size_t close = text_.find("*/", position_ + 2);
      if (close == std::string_view::npos) {
        open_comment = position_;
        return false;
      }
      position_ = close + 2;
    } else {
      return true;
    }
    skipped = true;
  }
  return true;
}

std::expected<Token, SyntaxError> Lexer::next() {
  Token token;
  std::size_t open_comment = 0;
  if (!skip_space(token.space_before, open_comment)) {
    return std::unexpected(table_.error_at(source_, original(open_comment), "unterminated comment"));
  }
  // Read before it is updated below: the first token after a line end sees true, even with blanks
  // or comments before it.
  token.line_start = line_start_;
  const std::size_t start = position_;
  last_start_ = start;
  if (position_ >= text_.size()) {
    token.kind = TokenKind::kEnd;
  } else if (const char c = text_[position_]; is_line_end(c)) {
    position_ += (c == '\r' && at(position_ + 1, '\n')) ? 2u : 1u;
    token.kind = TokenKind::kNewline;
    line_start_ = true;
  } else {
    line_start_ = false;
    if (is_identifier_start(c)) {
      token.kind = TokenKind::kIdentifier;
      while (position_ < text_.size() && is_identifier_char(text_[position_])) ++position_;
    } else if (is_digit(c) || (c == '.' && position_ + 1 < text_.size() && is_digit(text_[position_ + 1]))) {
      token.kind = TokenKind::kNumber;
      // In a hex number 'e' is a digit, not an exponent: "0xE+1" gives three tokens, "1e+5" only
      // one.
      const bool hex = c == '0' && (at(position_ + 1, 'x') || at(position_ + 1, 'X'));
      ++position_;
      while (position_ < text_.size()) {
        const char d = text_[position_];
        const char previous = text_[position_ - 1];
        // The scan is deliberately loose, as for C preprocessing numbers: "1.5f" and even "1.2.3x"
        // become one kNumber, with no check of the value.
        if (is_identifier_char(d) || d == '.' ||
            ((d == '+' || d == '-') && !hex && (previous == 'e' || previous == 'E'))) {
          ++position_;
        } else {
          break;
        }
      }
    } else {
      if (const std::size_t length = punctuator_length(text_.substr(position_)); length > 0) {
        token.kind = TokenKind::kPunctuator;
        position_ += length;
      } else {
        token.kind = TokenKind::kOther;
        // The bound matters for a multi-byte sequence cut short by the end of the text.
        position_ = std::min(text_.size(), position_ + sequence_length(static_cast<unsigned char>(c)));
      }
    }
  }
  token.text = text_.substr(start, position_ - start);
  token.span = SourceSpan{source_, original(start), original(position_)};
  return token;
}

std::expected<std::vector<Token>, SyntaxError> Lexer::line_tokens(Token& line_end) {
  std::vector<Token> tokens;
  while (true) {
    auto token = next();
    if (!token) return std::unexpected(std::move(token.error()));
    if (token->kind == TokenKind::kNewline || token->kind == TokenKind::kEnd) {
      line_end = *token;
      return tokens;
    }
    // next() marks the first token of a line, so the flag is cleared for every token in the list.
    token->line_start = false;
    tokens.push_back(*token);
  }
}

std::string_view Lexer::text_to_last_token(std::size_t mark) const {
  if (mark >= last_start_) return {};
  std::string_view text = text_.substr(mark, last_start_ - mark);
  // Only blanks at both ends are trimmed; comments between the mark and the token stay in the
  // result.
  const std::size_t first = text.find_first_not_of(" \t\v\f");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\v\f");
  return text.substr(first, last - first + 1);
}

std::string_view Lexer::rest_of_line() {
  while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) ++position_;
  const std::size_t start = position_;
  while (position_ < text_.size() && !is_line_end(text_[position_])) {
    if (text_[position_] == '/' && at(position_ + 1, '*')) {
      const std::size_t close = text_.find("*/", position_ + 2);
      const std::size_t line_end = text_.find_first_of("\r\n", position_);
      // Stops in front of a comment that closes on a later line, so that next() can still skip it
      // whole. A comment closed on this line is kept in the result.
      if (close == std::string_view::npos || (line_end != std::string_view::npos && close > line_end)) break;
      position_ = close + 2;
    } else {
      ++position_;
    }
  }
  return text_.substr(start, position_ - start);
}

}  // namespace marrowkit::glsl

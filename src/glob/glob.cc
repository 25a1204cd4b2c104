/*
 * Translates a glob into regular-expression text in two steps. Parser reads the pattern into
 * tokens and stops at the first error; append_sequence then writes the tokens out, looking at
 * their neighbours to decide what a "**" spans. Glob::parse runs both. Characters in tokens are
 * views into the caller's pattern, so it must outlive them. The text carries no anchors.
 */
#include "src/glob/glob.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "src/util/utf8.h"

namespace marrowkit {
namespace {

// One character of the pattern: a code point with its bytes. A byte that
// starts no valid UTF-8 sequence stands alone (the regular-expression
// engine then rejects the pattern).
struct Char {
  // For an invalid byte this is the byte's own value, so it can equal a real code point.
  char32_t code = 0;
  std::string_view bytes;
  bool valid = true;
};

// Gives nullopt only at the end of the text; malformed input still yields a one-byte Char, so the
// parser always advances.
std::optional<Char> decode_at(std::string_view text, std::size_t position) {
  if (position >= text.size()) return std::nullopt;
  const auto lead = static_cast<std::uint8_t>(text[position]);
  // A guess from the lead byte alone; stray continuation bytes and truncated sequences are left to
  // the check below.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  const std::string_view bytes = text.substr(position, length);
  if (bytes.size() != length || valid_utf8_prefix(bytes) != length) {
    return Char{lead, text.substr(position, 1), false};
  }
  // The mask keeps the lead byte's payload. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives
  // U+00E9.
  char32_t code = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
  return Char{code, bytes, true};
}

// A single member is stored with first and last equal.
struct ClassRange {
  Char first;
  Char last;
};

struct Token {
  enum class Kind { kLiteral, kAnyChar, kStar, kDoubleStar, kClass, kAlternates };
  explicit Token(Kind token_kind, Char literal_char = {}) : kind(token_kind), literal(literal_char) {}

  Kind kind;
  Char literal;                                // kLiteral
  bool negated = false;                        // kClass
  std::vector<ClassRange> ranges;              // kClass
  std::vector<std::vector<Token>> alternates;  // kAlternates
};

// An escaped slash counts too, as the parser stores it as the same literal; a class holding "/"
// does not.
bool is_slash(const Token& token) {
  return token.kind == Token::Kind::kLiteral && token.literal.bytes == "/";
}

// Recursive descent over one shared position. The parse_ helpers return an error, or nullopt on
// success, and leave the position after what they consumed.
class Parser {
 public:
  explicit Parser(std::string_view pattern) : pattern_(pattern) {}

  std::expected<std::vector<Token>, GlobError> parse() {
    std::vector<Token> tokens;
    if (auto failed = parse_sequence(tokens, false)) return std::unexpected(std::move(*failed));
    return tokens;
  }

 private:
  std::optional<Char> peek() const {
    return decode_at(pattern_, position_);
  }
  std::optional<Char> bump() {
    auto c = peek();
    if (c) position_ += c->bytes.size();
    return c;
  }
  GlobError error(GlobError::Kind kind, std::string_view first = {}, std::string_view last = {}) const {
    return GlobError::parse(kind, pattern_, first, last);
  }

  // Reads tokens up to the end of the pattern or, inside a brace group,
  // up to (not including) the "," or "}" that ends the alternative.
  std::optional<GlobError> parse_sequence(std::vector<Token>& tokens, bool in_alternates) {
    while (auto c = peek()) {
      // Only inside a group do these end the sequence; elsewhere a comma is a literal.
      if (in_alternates && (c->bytes == "," || c->bytes == "}")) return std::nullopt;
      bump();
      const std::string_view s = c->bytes;
      if (s == "\\") {
        auto escaped = bump();
        if (!escaped) return error(GlobError::Kind::kDanglingEscape);
        tokens.emplace_back(Token::Kind::kLiteral, *escaped);
      } else if (s == "?") {
        tokens.emplace_back(Token::Kind::kAnyChar);
      } else if (s == "*") {
        std::size_t stars = 1;
        while (peek() && peek()->bytes == "*") {
          bump();
          ++stars;
        }
        // Exactly two stars make a "**"; three or more act like one.
        tokens.emplace_back(stars == 2 ? Token::Kind::kDoubleStar : Token::Kind::kStar);
      } else if (s == "[") {
        if (auto failed = parse_class(tokens)) return failed;
      } else if (s == "{") {
        if (in_alternates) return error(GlobError::Kind::kNestedAlternates);
        if (auto failed = parse_alternates(tokens)) return failed;
      } else if (s == "}") {
        return error(GlobError::Kind::kUnopenedAlternates);
      } else {
        tokens.emplace_back(Token::Kind::kLiteral, *c);
      }
    }
    if (in_alternates) return error(GlobError::Kind::kUnclosedAlternates);
    return std::nullopt;
  }

  // After "{": alternatives separated by "," up to the closing "}".
  std::optional<GlobError> parse_alternates(std::vector<Token>& tokens) {
    Token group(Token::Kind::kAlternates);
    for (;;) {
      // The alternative is added before it is read, so "{}" holds one empty alternative and "{a,}"
      // two.
      if (auto failed = parse_sequence(group.alternates.emplace_back(), true)) return failed;
      // There is a character to take here, since a sequence in a group succeeds only in front of
      // "," or "}".
      if (bump()->bytes == "}") break;
    }
    tokens.push_back(std::move(group));
    return std::nullopt;
  }

  // After "[": the class up to its closing "]".
  std::optional<GlobError> parse_class(std::vector<Token>& tokens) {
    Token token(Token::Kind::kClass);
    if (peek() && (peek()->bytes == "!" || peek()->bytes == "^")) {
      bump();
      token.negated = true;
    }
    // Right after "[" or its negation sign, "]" and "-" are plain members: "[]a]" holds "]" and
    // "a".
    bool first = true;
    bool open_range = false;  // a "-" follows the last single character
    for (;; first = false) {
      auto c = bump();
      if (!c) return error(GlobError::Kind::kUnclosedClass);
      if (c->bytes == "]" && !first) break;
      if (c->bytes == "-" && !first && !open_range) {
        open_range = true;
        continue;
      }
      if (open_range) {
        // The range being extended may already be complete: in "[a-c-e]" the second dash reopens
        // a-c, which becomes a-e.
        ClassRange& range = token.ranges.back();
        if (range.first.code > c->code) return error(GlobError::Kind::kInvalidRange, range.first.bytes, c->bytes);
        range.last = *c;
        open_range = false;
      } else {
        token.ranges.push_back({*c, *c});
      }
    }
    // A dash just before the closing bracket had no end to join, so "[a-]" holds "a" and "-".
    if (open_range) {
      const Char dash{'-', "-"};
      token.ranges.push_back({dash, dash});
    }
    tokens.push_back(std::move(token));
    return std::nullopt;
  }

  std::string_view pattern_;
  std::size_t position_ = 0;
};

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void append_code_point(std::string& regex, char32_t code) {
  // The longest text is 12 characters, with eight hex digits, plus the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "\\x{%X}", static_cast<unsigned>(code));
  regex += text;
}

// Punctuation gets a backslash, so "." becomes "\."; letters must not, as that could give them a
// special meaning. Space and control characters are written in hex. An invalid byte goes in raw
// for the engine to reject.
void append_literal(std::string& regex, const Char& c) {
  if (!c.valid || c.bytes.size() > 1 || is_word_byte(c.bytes[0]) || c.bytes == "/") {
    regex += c.bytes;
  } else if (c.code > 0x20 && c.code < 0x7F) {
    regex += '\\';
    regex += c.bytes;
  } else {
    append_code_point(regex, c.code);
  }
}

// Hex for every valid character keeps "]", "^" and "-" from acting as class syntax.
void append_class_member(std::string& regex, const Char& c) {
  if (c.valid) {
    append_code_point(regex, c.code);
  } else {
    regex += c.bytes;
  }
}

// `boundary_before` / `boundary_after`: whether a path component ends
// right before / starts right after the sequence.
void append_sequence(std::string& regex, const std::vector<Token>& tokens, bool boundary_before, bool boundary_after) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    const bool last = i + 1 == tokens.size();
    switch (token.kind) {
      case Token::Kind::kLiteral:
        append_literal(regex, token.literal);
        break;
      case Token::Kind::kAnyChar:
        regex += "[^/]";
        break;
      case Token::Kind::kStar:
        regex += "[^/]*";
        break;
      case Token::Kind::kDoubleStar: {
        const bool whole_before = i == 0 ? boundary_before : is_slash(tokens[i - 1]);
        const bool whole_after = last ? boundary_after : is_slash(tokens[i + 1]);
        // Without a boundary on both sides it stays within one component, so "a**" becomes
        // "a[^/]*".
        if (!whole_before || !whole_after) {
          regex += "[^/]*";
        } else if (last) {
          regex += ".*";
        } else {
          regex += "(?:.*/)?";  // the "/" after it is part of each component
          ++i;
        }
        break;
      }
      case Token::Kind::kClass:
        regex += token.negated ? "[^" : "[";
        for (const ClassRange& range : token.ranges) {
          append_class_member(regex, range.first);
          // Bytes are compared as well, since an invalid byte E9 and U+00E9 share a code.
          if (range.last.code != range.first.code || range.last.bytes != range.first.bytes) {
            regex += '-';
            append_class_member(regex, range.last);
          }
        }
        regex += ']';
        break;
      case Token::Kind::kAlternates: {
        const bool whole_before = i == 0 ? boundary_before : is_slash(tokens[i - 1]);
        const bool whole_after = last ? boundary_after : is_slash(tokens[i + 1]);
        regex += "(?:";
        for (std::size_t k = 0; k < token.alternates.size(); ++k) {
          if (k > 0) regex += '|';
          if (last || !whole_after) {
            append_sequence(regex, token.alternates[k], whole_before, whole_after);
            continue;
          }
          // The "/" after the group joins each alternative, so that one
          // ending in a whole ** may match no component, as ** does.
          std::vector<Token> alternative = token.alternates[k];
          alternative.push_back(tokens[i + 1]);
          append_sequence(regex, alternative, whole_before, false);
        }
        regex += ')';
        // Skips the slash already written into each alternative.
        if (!last && whole_after) ++i;
        break;
      }
    }
  }
}

}  // namespace

std::expected<Glob, GlobError> Glob::parse(std::string_view pattern) {
  auto tokens = Parser(pattern).parse();
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  std::string regex;
  // Both ends of the pattern count as component boundaries, so "**" alone becomes ".*".
  append_sequence(regex, *tokens, true, true);
  return Glob(std::string(pattern), std::move(regex));
}

}  // namespace marrowkit

#include "src/json/json_error.h"

#include <array>

namespace marrowkit {
namespace {

struct MessageEntry {
  JsonErrorCode code;
  std::string_view message;
};

// Which condition gives which message, and where the position points.
// "The byte" positions count the offending byte itself (a column of 1 means
// the first byte of its line); "the end" positions are just past the last
// byte read.
//
// | message                            | condition                                                        | position |
// |------------------------------------|------------------------------------------------------------------|-------------------|
// | EOF while parsing a list           | input ends after "[" or after an element                         | the end |
// | EOF while parsing an object        | input ends after "{", after a key or after a member              | the end |
// | EOF while parsing a string         | input ends inside a string or key, its escape or hex digits      | the end |
// | EOF while parsing a value          | input ends where a value must start (empty input, after ":" or   | the end |
// |                                    | ","), or inside a literal: "tr", "-", "1.", "1e", "1e+"          | | |
// expected `:`                       | a key is followed by anything but ":"                            | the byte | |
// expected `,` or `]`                | an element is followed by anything but "," or "]"                | the byte | |
// expected `,` or `}`                | a member is followed by anything but "," or "}"                  | the byte | |
// expected ident                     | a byte of true, false or null differs                            | the byte | |
// expected value                     | a byte that starts no value where a value must start             | the byte | |
// invalid escape                     | a backslash followed by anything but " \ / b f n r t u           | the byte | |
// | "\u" followed by four bytes that are not all hexadecimal digits  | the fourth byte   | | invalid number | a leading
// zero followed by a digit, "-" not followed by a digit, | the byte          | |                                    |
// "." or "e" / "e+" / "e-" not followed by a digit                 |                   | | number out of range | a
// number beyond the largest finite double                        | the number's end  | | invalid unicode code point |
// the bytes of a string or key are not well-formed UTF-8           | its closing quote | | control character (...)
// found ...  | a raw byte below 0x20 inside a string or key                     | the byte          | | key must be a
// string               | a member starts with anything but a quotation mark               | the byte          | | lone
// leading surrogate in hex escape | "\u" of a trailing surrogate (DC00-DFFF) with no leading one,  | its fourth digit |
// |                                    | or a leading surrogate followed by "\u" of a non-trailing unit   | | |
// trailing comma                     | "," followed (after whitespace) by "]" or "}"                    | the bracket |
// | trailing characters                | anything but whitespace after the root value                     | the byte |
// | unexpected end of hex escape       | "\u" of a leading surrogate (D800-DBFF) not followed by "\u"     | the byte
// that     | |                                    |                                                                  |
// differs           | | recursion limit exceeded           | the "[" or "{" that would open the 128th nested level |
// the bracket       | | (the source's I/O error text)      | the byte source fails, e.g. the comment stripper's invalid
// data  | none              |
constexpr std::array<MessageEntry, 20> kMessages = {{
    {JsonErrorCode::kEofWhileParsingList, "EOF while parsing a list"},
    {JsonErrorCode::kEofWhileParsingObject, "EOF while parsing an object"},
    {JsonErrorCode::kEofWhileParsingString, "EOF while parsing a string"},
    {JsonErrorCode::kEofWhileParsingValue, "EOF while parsing a value"},
    {JsonErrorCode::kExpectedColon, "expected `:`"},
    {JsonErrorCode::kExpectedListCommaOrEnd, "expected `,` or `]`"},
    {JsonErrorCode::kExpectedObjectCommaOrEnd, "expected `,` or `}`"},
    {JsonErrorCode::kExpectedSomeIdent, "expected ident"},
    {JsonErrorCode::kExpectedSomeValue, "expected value"},
    {JsonErrorCode::kInvalidEscape, "invalid escape"},
    {JsonErrorCode::kInvalidNumber, "invalid number"},
    {JsonErrorCode::kNumberOutOfRange, "number out of range"},
    {JsonErrorCode::kInvalidUnicodeCodePoint, "invalid unicode code point"},
    {JsonErrorCode::kControlCharacterWhileParsingString,
     "control character (\\u0000-\\u001F) found while parsing a string"},
    {JsonErrorCode::kKeyMustBeAString, "key must be a string"},
    {JsonErrorCode::kLoneLeadingSurrogateInHexEscape, "lone leading surrogate in hex escape"},
    {JsonErrorCode::kTrailingComma, "trailing comma"},
    {JsonErrorCode::kTrailingCharacters, "trailing characters"},
    {JsonErrorCode::kUnexpectedEndOfHexEscape, "unexpected end of hex escape"},
    {JsonErrorCode::kRecursionLimitExceeded, "recursion limit exceeded"},
}};

}  // namespace

std::string_view json_error_message(JsonErrorCode code) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.code == code) return entry.message;
  }
  return {};
}

std::string JsonError::text() const {
  if (io_error_) return io_error_->text();
  std::string out(json_error_message(code_));
  out += " at line ";
  out += std::to_string(line_);
  out += " column ";
  out += std::to_string(column_);
  return out;
}

}  // namespace marrowkit

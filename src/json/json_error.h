// JsonError: why the JSON reader stopped. Its text is the reader's message,
// followed by " at line L column C" when the error has a position (lines
// from 1, the column in bytes within the line, counted over the bytes the
// reader was given). An error of the byte source (the comment stripper's
// "invalid data") is carried as its IoError and has no position.
//
// Which condition gives which message is the table in json_error.cc.
#ifndef MARROWKIT_SRC_JSON_JSON_ERROR_H_
#define MARROWKIT_SRC_JSON_JSON_ERROR_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "src/util/io_error.h"

namespace marrowkit {

enum class JsonErrorCode {
  kEofWhileParsingList,
  kEofWhileParsingObject,
  kEofWhileParsingString,
  kEofWhileParsingValue,
  kExpectedColon,
  kExpectedListCommaOrEnd,
  kExpectedObjectCommaOrEnd,
  kExpectedSomeIdent,
  kExpectedSomeValue,
  kInvalidEscape,
  kInvalidNumber,
  kNumberOutOfRange,
  kInvalidUnicodeCodePoint,
  kControlCharacterWhileParsingString,
  kKeyMustBeAString,
  kLoneLeadingSurrogateInHexEscape,
  kTrailingComma,
  kTrailingCharacters,
  kUnexpectedEndOfHexEscape,
  kRecursionLimitExceeded,
  // The byte source failed; the message is the IoError's text.
  kIo,
};

// The fixed message of a code ("" for kIo, whose text comes from its error).
std::string_view json_error_message(JsonErrorCode code);

class JsonError {
 public:
  static JsonError at(JsonErrorCode code, std::size_t line, std::size_t column) {
    return JsonError(code, line, column, std::nullopt);
  }
  static JsonError io(IoError error) {
    return JsonError(JsonErrorCode::kIo, 0, 0, std::move(error));
  }

  JsonErrorCode code() const {
    return code_;
  }
  // 0 for an I/O error.
  std::size_t line() const {
    return line_;
  }
  std::size_t column() const {
    return column_;
  }
  const std::optional<IoError>& io_error() const {
    return io_error_;
  }
  std::string text() const;

 private:
  JsonError(JsonErrorCode code, std::size_t line, std::size_t column, std::optional<IoError> io_error)
      : code_(code), line_(line), column_(column), io_error_(std::move(io_error)) {}

  JsonErrorCode code_;
  std::size_t line_;
  std::size_t column_;
  std::optional<IoError> io_error_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_JSON_JSON_ERROR_H_

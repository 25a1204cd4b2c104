// LegacyLanguageFileError: why a legacy language file was rejected: an
// entry without "=", a key seen before, a value whose "%" is no Java format
// specifier, or lines that could not be read.
#ifndef MARROWKIT_SRC_PACK_FILE_LEGACY_LANG_FILE_LEGACY_LANG_FILE_ERROR_H_
#define MARROWKIT_SRC_PACK_FILE_LEGACY_LANG_FILE_LEGACY_LANG_FILE_ERROR_H_

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/pack_file/line_reader/line_number.h"
#include "src/pack_file/line_reader/text_line_read.h"

namespace marrowkit {

class LegacyLanguageFileError {
 public:
  struct MissingSeparator {
    LineNumber line;
  };
  struct DuplicateKey {
    std::string key;  // UTF-8
    LineNumber line;
  };
  struct InvalidFormatString {
    LineNumber line;
  };
  using TextLineRead = marrowkit::TextLineRead;
  using Value = std::variant<MissingSeparator, DuplicateKey, InvalidFormatString, TextLineRead>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> LegacyLanguageFileError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  std::string text() const;
  // The variant name with its fields in parentheses.
  std::string debug_text() const;

 private:
  Value value_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LEGACY_LANG_FILE_LEGACY_LANG_FILE_ERROR_H_

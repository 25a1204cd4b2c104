// PropertiesFileError: why a properties file was rejected: it is not valid
// Java properties text, or it could not be read.
#ifndef MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_PROPERTIES_FILE_ERROR_H_
#define MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_PROPERTIES_FILE_ERROR_H_

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/pack_file/properties_file/java_properties_reader.h"
#include "src/util/io_error.h"

namespace marrowkit {

class PropertiesFileError {
 public:
  struct InvalidProperties {
    PropertiesParseError error;
  };
  struct Io {
    IoError error;
  };
  using Value = std::variant<InvalidProperties, Io>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> PropertiesFileError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  // "Properties parse error: <description> (line_number = <n or unknown>)",
  // or "I/O error: <message>".
  std::string text() const;
  // The variant name with its field in parentheses.
  std::string debug_text() const;

 private:
  Value value_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_PROPERTIES_FILE_ERROR_H_

/*
 * Renders the error for messages and for debugging; both forms take the line number from
 * line_text, so an absent one reads "unknown" in either.
 */
#include "src/pack_file/properties_file/properties_file_error.h"

namespace marrowkit {
namespace {

std::string line_text(const PropertiesParseError& error) {
  return error.line_number ? std::to_string(*error.line_number) : "unknown";
}

}  // namespace

std::string PropertiesFileError::text() const {
  if (const auto* invalid = std::get_if<InvalidProperties>(&value_)) {
    return "Properties parse error: " + invalid->error.description + " (line_number = " + line_text(invalid->error) +
           ")";
  }
  // With InvalidProperties ruled out, Io is the variant's only other alternative, so std::get
  // matches it.
  return "I/O error: " + std::get<Io>(value_).error.text();
}

std::string PropertiesFileError::debug_text() const {
  if (const auto* invalid = std::get_if<InvalidProperties>(&value_)) {
    return "InvalidProperties(\"" + invalid->error.description + "\", " + line_text(invalid->error) + ")";
  }
  return "Io(\"" + std::get<Io>(value_).error.text() + "\")";
}

}  // namespace marrowkit

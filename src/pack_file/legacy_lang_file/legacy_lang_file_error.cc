/*
 * Words each error for users and for debugging. Both methods visit the variant with one lambda per
 * alternative, so a new alternative of Value does not compile until both handle it.
 */
#include "src/pack_file/legacy_lang_file/legacy_lang_file_error.h"

#include "src/util/overloaded.h"

namespace marrowkit {

std::string LegacyLanguageFileError::text() const {
  return std::visit(
      Overloaded{
          [](const MissingSeparator& e) { return "Format error: Missing \"=\" separator at line " + e.line.text(); },
          [](const DuplicateKey& e) {
            return "Format error: Duplicate key \"" + e.key + "\" at line " + e.line.text();
          },
          [](const InvalidFormatString& e) {
            return "Format error: Invalid format string in value of line " + e.line.text();
          },
          [](const TextLineRead& e) { return e.text(); },
      },
      value_);
}

// The same error as above reads DuplicateKey("k", LineNumber(Some(2))) here, as the line number
// brings its own debug form.
std::string LegacyLanguageFileError::debug_text() const {
  return std::visit(
      Overloaded{
          [](const MissingSeparator& e) { return "MissingSeparator(" + e.line.debug_text() + ")"; },
          [](const DuplicateKey& e) { return "DuplicateKey(\"" + e.key + "\", " + e.line.debug_text() + ")"; },
          [](const InvalidFormatString& e) { return "InvalidFormatString(" + e.line.debug_text() + ")"; },
          [](const TextLineRead& e) { return e.debug_text(); },
      },
      value_);
}

}  // namespace marrowkit

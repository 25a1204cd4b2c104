/*
 * Takes a shader from text to tree and back to text, and turns placeholders into imports again
 * only when the flag raised during preprocessing says there were some.
 */
#include "src/glsl/tests/glsl_test_support.h"

#include <string>
#include <vector>

#include "src/glsl/directive_insertion.h"
#include "src/glsl/moj_import_placeholders.h"
#include "src/glsl/preprocessor.h"

namespace marrowkit::glsl::support {

std::expected<ParsedShader, SyntaxError> parse_shader(std::string_view text, const ParseOptions& options) {
  ParsedShader parsed;
  // Reports through a reference to this flag, so `parsed` has to exist before preprocessing
  // starts.
  ImportPlaceholderFileSystem file_system(parsed.imports_seen);
  auto result = preprocess_and_parse(text, file_system, {std::string(kRelativeMarker)}, options);
  if (!result) return std::unexpected(std::move(result.error()));
  // Edits the unit in place, so it has to run before the unit is moved out of the result.
  insert_directives(result->unit, result->directives);
  parsed.unit = std::move(result->unit);
  return parsed;
}

std::string print(const TranslationUnit& unit, const PrinterSettings& settings) {
  std::string out;
  print_translation_unit(unit, settings, out);
  return out;
}

std::string reprint(std::string_view text, const PrinterSettings& settings) {
  auto parsed = parse_shader(text);
  if (!parsed) return "error: " + parsed.error().text();
  std::string printed = print(parsed->unit, settings);
  return parsed->imports_seen ? restore_moj_imports(printed) : printed;
}

}  // namespace marrowkit::glsl::support

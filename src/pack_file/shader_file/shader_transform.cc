/*
 * Parses a source first, then passes its error on, answers that the input is to be copied, or
 * prints the parsed unit in the preset of the strategy and gives the text its status.
 */
#include "src/pack_file/shader_file/shader_transform.h"

#include <utility>

#include "src/glsl/moj_import_placeholders.h"
#include "src/pack_file/shader_file/parser.h"

namespace marrowkit {

using enum ShaderSourceTransformationStrategy;

const glsl::PrinterSettings& shader_printer_settings(ShaderSourceTransformationStrategy strategy) {
  return strategy == kMinify ? glsl::kCompactPrinterSettings : glsl::kReadablePrinterSettings;
}

ShaderOutput printed_shader(std::string text, bool imports_seen, ShaderSourceTransformationStrategy strategy) {
  // The printed text still holds the placeholders the parser was given in place of the imports.
  if (imports_seen) text = glsl::restore_moj_imports(text);
  return {strategy == kMinify ? kShaderMinified : kShaderPrettified, std::move(text)};
}

std::expected<ShaderOutput, ShaderFileError> transform_shader(std::string_view source,
                                                              const glsl::ParseOptions& options, bool main_required,
                                                              ShaderSourceTransformationStrategy strategy) {
  auto parsed = parse_shader_source(options, source, main_required);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // An empty optional means copy, so it is tested before the unit is reached. Testing the strategy
  // only here keeps the errors above under kKeepAsIs.
  if (!*parsed || strategy == kKeepAsIs) return kShaderCopied;
  std::string text;
  glsl::print_translation_unit((*parsed)->unit, shader_printer_settings(strategy), text);
  return printed_shader(std::move(text), (*parsed)->imports_seen, strategy);
}

}  // namespace marrowkit

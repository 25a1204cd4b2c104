#include "src/pack_file/shader_file/shader_transform.h"

#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "src/glsl/ast.h"
#include "src/glsl/moj_import_placeholders.h"
#include "src/glsl/printer.h"
#include "src/pack_file/shader_file/parser.h"

namespace marrowkit {
namespace {

using enum ShaderSourceTransformationStrategy;

const glsl::PrinterSettings& printer_settings(ShaderSourceTransformationStrategy strategy) {
  return strategy == kMinify ? glsl::kCompactPrinterSettings : glsl::kReadablePrinterSettings;
}

// Printed `text` as the output of `strategy` (minify or prettify).
ShaderOutput printed(std::string text, bool imports_seen, ShaderSourceTransformationStrategy strategy) {
  if (imports_seen) text = glsl::restore_moj_imports(text);
  return {strategy == kMinify ? kShaderMinified : kShaderPrettified, std::move(text)};
}

constexpr ShaderOutput kCopied{kShaderValidatedAndCopied, std::nullopt};

// The body of the wrapper function, when the preprocessed wrapped text
// holds no directive and nothing but that function.
const std::vector<glsl::StatementPtr>* wrapper_body(const PreprocessedShader& shader) {
  if (!shader.parsed.directives.empty() || shader.parsed.unit.declarations.size() != 1) return nullptr;
  const auto* main = std::get_if<glsl::FunctionDefinition>(&shader.parsed.unit.declarations.front().node);
  return main != nullptr ? &main->body.statements : nullptr;
}

// The expression of a body that is one expression statement. (A text that
// ends in a statement of its own, so that the wrapper's ";" would make a
// second, empty one, parses as statements first.)
const glsl::Expression* lone_expression(const std::vector<glsl::StatementPtr>& body) {
  if (body.size() != 1) return nullptr;
  const auto* statement = std::get_if<glsl::ExpressionStatement>(&body.front()->node);
  return statement != nullptr ? statement->expression.get() : nullptr;
}

}  // namespace

std::expected<ShaderOutput, ShaderFileError> transform_shader(std::string_view source,
                                                              const glsl::ParseOptions& options, bool main_required,
                                                              ShaderSourceTransformationStrategy strategy) {
  auto parsed = parse_shader_source(options, source, main_required);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (!*parsed || strategy == kKeepAsIs) return kCopied;
  std::string text;
  glsl::print_translation_unit((*parsed)->unit, printer_settings(strategy), text);
  return printed(std::move(text), (*parsed)->imports_seen, strategy);
}

std::expected<ShaderOutput, ShaderFileError> transform_segment_fragment(std::string_view source,
                                                                        const glsl::ParseOptions& options,
                                                                        ShaderSourceTransformationStrategy strategy) {
  const auto text = shader_text(source);
  if (!text) return std::unexpected(text.error());
  const std::string head = "void main() {\n";

  const auto statements = preprocess_shader(head + std::string(*text) + "\n}", options);
  if (statements) {
    const auto* body = wrapper_body(*statements);
    if (body == nullptr || body->empty() || strategy == kKeepAsIs) return kCopied;
    std::string printed_text;
    glsl::print_statements(*body, printer_settings(strategy), printed_text);
    return printed(std::move(printed_text), statements->imports_seen, strategy);
  }

  auto expression = preprocess_shader(head + std::string(*text) + "\n;}", options);
  if (!expression) return std::unexpected(ShaderProcessingError(std::move(expression.error())));
  const auto* body = wrapper_body(*expression);
  const glsl::Expression* lone = body != nullptr ? lone_expression(*body) : nullptr;
  if (lone == nullptr || strategy == kKeepAsIs) return kCopied;
  std::string printed_text;
  glsl::print_expression(*lone, printer_settings(strategy), printed_text);
  return printed(std::move(printed_text), expression->imports_seen, strategy);
}

}  // namespace marrowkit

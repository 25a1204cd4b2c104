/*
 * Turns shader text into a translation unit, or into an empty optional when the source has to be
 * copied. shader_text checks the bytes, preprocess_shader parses them, and parse_shader_source
 * then decides from the declarations and the directive list. Callers must tell three outcomes
 * apart: an error, an empty optional and a unit.
 */
#include "src/pack_file/shader_file/parser.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "src/glsl/directive_insertion.h"
#include "src/glsl/moj_import_placeholders.h"
#include "src/pack_file/line_reader/byte_order_mark.h"
#include "src/pack_file/shader_file/second_pass.h"

namespace marrowkit {
namespace {

// Looks at the preprocessed tree, so a main in a conditional branch that was not taken does not
// count.
bool is_void_main_definition(const glsl::ExternalDeclaration& declaration) {
  const auto* definition = std::get_if<glsl::FunctionDefinition>(&declaration.node);
  if (definition == nullptr) return false;
  const glsl::FunctionPrototype& prototype = definition->prototype;
  const glsl::FullySpecifiedType& type = prototype.return_type;
  return prototype.name == "main" && prototype.parameters.empty() && type.qualifier.empty() &&
         type.specifier.name == "void" && type.specifier.structure == nullptr && !type.specifier.array.has_value();
}

// Directives whose effect depends on the macros defined when the game
// loads the shader.
bool depends_on_macros(const glsl::Directive& directive) {
  switch (directive.kind) {
    case glsl::DirectiveKind::kDefine:
    case glsl::DirectiveKind::kUndef:
    case glsl::DirectiveKind::kIf:
    case glsl::DirectiveKind::kIfdef:
    case glsl::DirectiveKind::kIfndef:
    case glsl::DirectiveKind::kElif:
    case glsl::DirectiveKind::kElse:
    case glsl::DirectiveKind::kEndif:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The result is a view into `source`, whose bytes must outlive it.
std::expected<std::string_view, ShaderProcessingError> shader_text(std::string_view source) {
  if (source.starts_with(kUtf8ByteOrderMark)) source.remove_prefix(kUtf8ByteOrderMark.size());
  if (const auto error = first_utf8_error(source)) return std::unexpected(*error);
  return source;
}

std::expected<PreprocessedShader, glsl::SyntaxError> preprocess_shader(std::string_view text,
                                                                       const glsl::ParseOptions& options) {
  bool imports_seen = false;
  // The file system reports through this flag during the parse, so the flag is read only after
  // preprocess_and_parse has returned.
  glsl::ImportPlaceholderFileSystem file_system(imports_seen);
  auto parsed = glsl::preprocess_and_parse(text, file_system, {std::string(glsl::kRelativeMarker)}, options);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return PreprocessedShader{std::move(*parsed), imports_seen};
}

std::expected<std::optional<ParsedShaderSource>, ShaderProcessingError> parse_shader_source(
    const glsl::ParseOptions& options, std::string_view source, bool main_required) {
  const auto text = shader_text(source);
  if (!text) return std::unexpected(text.error());
  auto first = preprocess_shader(*text, options);
  if (!first) return std::unexpected(std::move(first.error()));
  glsl::TranslationUnit& unit = first->parsed.unit;
  const std::vector<glsl::Directive>& directives = first->parsed.directives;
  // Moves the unit out, so it may run only once and as the last step. It captures by reference,
  // which lets it pick up directives inserted after this point.
  const auto parsed = [&]() -> std::optional<ParsedShaderSource> {
    return ParsedShaderSource{std::move(unit), first->imports_seen};
  };

  if (!main_required) {
    if (directives.empty()) return parsed();
    return std::nullopt;
  }
  if (std::ranges::none_of(unit.declarations, is_void_main_definition)) {
    return std::unexpected(ShaderProcessingError::MissingMainFunction{});
  }
  if (directives.empty()) return parsed();
  // This check needs only the directive list, so it comes before the second parse, which goes over
  // the whole text again.
  if (std::ranges::any_of(directives, depends_on_macros)) return std::nullopt;
  if (!parses_without_macro_directives(*text, options)) return std::nullopt;
  glsl::insert_directives(unit, directives);
  return parsed();
}

}  // namespace marrowkit

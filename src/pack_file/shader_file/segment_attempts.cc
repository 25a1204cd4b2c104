#include "src/pack_file/shader_file/segment_attempts.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "src/glsl/ast.h"
#include "src/glsl/printer.h"
#include "src/pack_file/shader_file/parser.h"

namespace marrowkit {
namespace {

using enum ShaderSourceTransformationStrategy;

// The wrappers of the two attempts. Line feeds keep a comment at the end of
// the text from swallowing what follows it.
constexpr std::string_view kHead = "void main() {\n";
constexpr std::string_view kStatementsTail = "\n}";
constexpr std::string_view kExpressionTail = "\n;}";

// The wrappers of the probes: the tightest-binding text that can stand
// before and after a segment where it is included. A unary minus and a
// field selection take the expression's outermost operands; an "if" takes
// the first statement, an "else" the last one when it ends in an "if".
constexpr std::string_view kExpressionProbeHead = "void main() {\n-\n";
constexpr std::string_view kExpressionProbeTail = "\n.probe;}";
constexpr std::string_view kStatementsProbeHead = "void main() {\nif (probe)\n";
constexpr std::string_view kStatementsProbeTail = "\nelse;\n}";

std::expected<PreprocessedShader, glsl::SyntaxError> parse_wrapped(std::string_view head, std::string_view text,
                                                                   std::string_view tail,
                                                                   const glsl::ParseOptions& options) {
  std::string wrapped;
  wrapped.reserve(head.size() + text.size() + tail.size());
  wrapped.append(head).append(text).append(tail);
  return preprocess_shader(wrapped, options);
}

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

// `text` between the probe's wrappers, printed compact; nullopt when it
// does not parse so.
std::optional<std::string> probe(std::string_view head, std::string_view text, std::string_view tail,
                                 const glsl::ParseOptions& options) {
  const auto parsed = parse_wrapped(head, text, tail, options);
  if (!parsed) return std::nullopt;
  const auto* body = wrapper_body(*parsed);
  if (body == nullptr) return std::nullopt;
  std::string out;
  glsl::print_statements(*body, glsl::kCompactPrinterSettings, out);
  return out;
}

// Whether `printed` stands where `text` stood with the same meaning: the
// probes over both parse alike, or fail alike for statements (then no
// "else" can follow either).
bool binds_alike(std::string_view text, std::string_view printed, std::string_view head, std::string_view tail,
                 bool failing_alike_will_do, const glsl::ParseOptions& options) {
  const auto before = probe(head, text, tail, options);
  const auto after = probe(head, printed, tail, options);
  if (!before && !after) return failing_alike_will_do;
  return before == after;
}

}  // namespace

std::expected<ShaderOutput, ShaderFileError> transform_segment_fragment(std::string_view source,
                                                                        const glsl::ParseOptions& options,
                                                                        ShaderSourceTransformationStrategy strategy) {
  const auto text = shader_text(source);
  if (!text) return std::unexpected(text.error());

  if (const auto statements = parse_wrapped(kHead, *text, kStatementsTail, options)) {
    const auto* body = wrapper_body(*statements);
    if (body == nullptr || body->empty() || strategy == kKeepAsIs) return kShaderCopied;
    std::string printed;
    glsl::print_statements(*body, shader_printer_settings(strategy), printed);
    if (!binds_alike(*text, printed, kStatementsProbeHead, kStatementsProbeTail, true, options)) return kShaderCopied;
    return printed_shader(std::move(printed), statements->imports_seen, strategy);
  }

  auto expression = parse_wrapped(kHead, *text, kExpressionTail, options);
  if (!expression) return std::unexpected(ShaderProcessingError(std::move(expression.error())));
  const auto* body = wrapper_body(*expression);
  const glsl::Expression* lone = body != nullptr ? lone_expression(*body) : nullptr;
  if (lone == nullptr || strategy == kKeepAsIs) return kShaderCopied;
  std::string printed;
  glsl::print_expression(*lone, shader_printer_settings(strategy), printed);
  if (!binds_alike(*text, printed, kExpressionProbeHead, kExpressionProbeTail, false, options)) return kShaderCopied;
  return printed_shader(std::move(printed), expression->imports_seen, strategy);
}

}  // namespace marrowkit

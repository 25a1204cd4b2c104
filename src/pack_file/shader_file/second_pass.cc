#include "src/pack_file/shader_file/second_pass.h"

#include <re2/re2.h>

#include "src/glsl/parser.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

// `[[:space:]]` may span line feeds, so blank lines before a directive go
// with it; `.` stops at a line feed, so the line feed stays.
const RE2& directive_line_pattern() {
  static const RE2 pattern = [] {
    RE2::Options options;  // UTF-8, leftmost-first
    options.set_log_errors(false);
    return RE2(R"((?m:^[[:space:]]*#[[:space:]]*(?:|define.*|undef.*|if.*|else.*|elif.*|endif.*|error.*|line.*)$))",
               options);
  }();
  if (!pattern.ok()) internal_error("The directive line pattern does not compile: " + pattern.error());
  return pattern;
}

std::string without_line_continuations(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\\') {
      if (text.substr(i + 1).starts_with('\n')) {
        i += 2;
        continue;
      }
      if (text.substr(i + 1).starts_with("\r\n")) {
        i += 3;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace

std::string without_macro_directive_lines(std::string_view text) {
  std::string out = without_line_continuations(text);
  RE2::GlobalReplace(&out, directive_line_pattern(), "");
  return out;
}

bool parses_without_macro_directives(std::string_view text, const glsl::ParseOptions& options) {
  return glsl::parse_without_preprocessing(without_macro_directive_lines(text), options).has_value();
}

}  // namespace marrowkit

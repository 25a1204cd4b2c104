// parse_shader_source: the byte order mark and the encoding check, the
// main-function rule, the decision between printing and copying, the
// second pass and where the directives come back.
#include "src/pack_file/shader_file/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/glsl/printer.h"
#include "src/pack_file/shader_file/second_pass.h"

namespace marrowkit {
namespace {

// The three bytes of U+FEFF in UTF-8.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kMissingMain = "error: Non-included shaders must define a main function, but it was not defined";

// "error: " and the error's text, "copy", or the translation unit printed
// compact (placeholders not restored), after "imports: " when an import was
// expanded.
std::string outcome(const std::string& source, bool main_required) {
  // The result has three states: an error, no value for copy, or a parsed unit. The checks run in
  // that order because *parsed may be read only without an error, and the unit only when the
  // optional holds one.
  const auto parsed = parse_shader_source(kShaderParseOptions, source, main_required);
  if (!parsed) return "error: " + parsed.error().text();
  if (!*parsed) return "copy";
  // The printer appends to out, so a prefix set here stays in front of the text.
  std::string out = (*parsed)->imports_seen ? "imports: " : "";
  glsl::print_translation_unit((*parsed)->unit, glsl::kCompactPrinterSettings, out);
  return out;
}

// Each row is one source with the main-function rule on or off, and the outcome that must follow.
// Some sources appear under both settings: "#version 150" with a main is printed when main is
// required and copied when it is not.
TEST(ParseShaderSource, Decisions) {
  struct Case {
    const char* name;
    std::string source;
    bool main_required;
    std::string outcome;
  };
  // What the printer emits for an import before restoring. A quoted import is followed by its bare
  // path, as in "a.glsl"; one in angle brackets has a marker ending in a backslash before the
  // path, which keeps the two forms apart.
  const std::string placeholder = "#pragma __MARROWKIT_INTERNAL_MOJ_IMPORT_PLACEHOLDER_11644 ";
  // Positions count from after the byte order mark: the bad byte behind it is reported at index 0,
  // not 3, and a second mark at column 1. In "void main() { x = ; }" the semicolon is the 19th
  // character, hence column 19. A main counts only as a definition returning plain void without
  // parameters, and "(void)" is the same as an empty list.
  const Case cases[] = {
      {"empty", "", false, ""},
      {"empty, main required", "", true, kMissingMain},
      {"a byte order mark alone", kBom, false, ""},
      {"a byte order mark alone, main required", kBom, true, kMissingMain},
      {"a second byte order mark reaches the parser", kBom + kBom + "void main() {}", false,
       "error: Syntax error: line 1, column 1: unexpected character '" + kBom + "'"},
      {"C3 28 after the mark", kBom + "\xC3\x28", false,
       "error: Invalid encoding: invalid utf-8 sequence of 1 bytes from index 0"},
      {"a prototype of main", "void main();", true, kMissingMain},
      {"main returning int", "int main() { return 0; }", true, kMissingMain},
      {"main with a parameter", "void main(int a) {}", true, kMissingMain},
      {"main with a qualified return type", "#version 150\nhighp void main() {}", true, kMissingMain},
      {"main returning an array", "#version 150\nvoid[2] main() {}", true, kMissingMain},
      {"not main", "void mainly() {}", true, kMissingMain},
      {"main written (void)", "void main(void) {}", true, "void main(){}"},
      {"main after other declarations", "float f() { return 1.0; }\nvoid main() {}", true,
       "float f(){return 1.;}void main(){}"},
      {"a prototype, main not required", "void main();", false, "void main();"},
      {"#version, the second pass passes", "#version 150\nvoid main() {}", true, "#version 150\nvoid main(){}"},
      {"#version, main not required", "#version 150\nvoid main() {}", false, "copy"},
      {"#pragma, main not required", "#pragma x\nfloat f;", false, "copy"},
      {"#moj_import, main not required", "#moj_import <fog.glsl>\nfloat f;", false, "copy"},
      {"a pragma between two functions", "void f() {}\n#pragma optimize(on)\nvoid main() {}", true,
       "void f(){}\n#pragma optimize(on)\nvoid main(){}"},
      {"imports where they stood",
       "#version 150\n#moj_import <fog.glsl>\nfloat f;\n#moj_import \"a.glsl\"\nvoid main() {}", true,
       "imports: #version 150\n" + placeholder + "__marrowkit_internal_relative_marker#45849\\fog.glsl\nfloat f;\n" +
           placeholder + "a.glsl\nvoid main(){}"},
      {"the highest #version", "#version 120\n#version 330\nvoid main() {}", true, "#version 330\nvoid main(){}"},
      {"#line passes the second pass", "#line 7\nvoid main() { float x = 1.0; }", true, "void main(){float x=1.;}"},
      {"a pragma inside a function fails the second pass", "void main() {\n#pragma x\n}", true, "copy"},
      // Macros and conditionals: the game injects its own definitions.
      {"a macro", "#define SCALE 2.0\nvoid main() { float x = SCALE; }", true, "copy"},
      {"a macro for a qualifier", "#version 150\n#define P highp\nP float x;\nvoid main() {}", true, "copy"},
      {"main from a macro", "#define ENTRY main\nvoid ENTRY() {}", true, "copy"},
      {"a skipped import", "#if 0\n#moj_import <fog.glsl>\n#endif\nvoid main() {}", true, "copy"},
      {"main in a skipped block", "#ifdef A\nvoid main() {}\n#endif", true, kMissingMain},
      {"a syntax error", "void main() { x = ; }", true,
       "error: Syntax error: line 1, column 19: expected an expression but found ';'"},
      {"an unknown directive", "#include <x>\nvoid main() {}", true,
       "error: Syntax error: line 1, column 2: unknown preprocessor directive '#include'"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so the name is what tells failing rows apart.
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(c.source, c.main_required), c.outcome) << c.name;
  }
}

// Checks the text filter by itself, without parsing, so the inputs need not be valid shaders.
TEST(SecondPass, DeletesMacroAndConditionalLines) {
  struct Case {
    std::string text;
    std::string kept;
  };
  const Case cases[] = {
      {"#define A 1\nvoid main() {}", "\nvoid main() {}"},
      {"  #  define A 1\nx", "\nx"},
      {"#define A \\\n    1\nx", "\nx"},
      {"#define A \\\r\n    1\r\nx", "\nx"},
      {"x\n\n   \n#ifdef A\ny\n#endif\n", "x\n\ny\n\n"},
      {"#ifndef A\n#elif B\n#else\n#endif", "\n\n\n"},
      {"#error no\n#line 4\n#\n#defined_too\nx", "\n\n\n\nx"},
      {"#version 150\n#extension GL_A : enable\n#pragma x\n#moj_import <a.glsl>\n",
       "#version 150\n#extension GL_A : enable\n#pragma x\n#moj_import <a.glsl>\n"},
      {"x = a \\\ny;", "x = a y;"},
      {"x = 1;\r\n", "x = 1;\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_macro_directive_lines(c.text), c.kept) << c.text;
  }
}

}  // namespace
}  // namespace marrowkit

// The parser: keywords by version, unknown type names, positions, what a
// function definition tells, the parse without preprocessing, and errors.
#include "src/glsl/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "src/glsl/printer.h"
#include "src/glsl/tests/glsl_test_support.h"

namespace marrowkit::glsl {
namespace {

// Shows the error with its position; no path precedes it, as these texts are registered sources
// and not included files.
std::string parse_error(const std::string& text) {
  auto parsed = support::parse_shader(text);
  return parsed ? "parsed" : parsed.error().text();
}

TEST(Keywords, DependOnTheVersion) {
  EXPECT_EQ(parse_error("#version 150\nfloat sample = 1.0; float patch, precise, subroutine, buffer, shared;"),
            "parsed");
  // "float " takes six columns, so the refused name starts at column 7.
  EXPECT_EQ(parse_error("#version 400\nfloat sample = 1.0;"), "line 2, column 7: expected a name but found 'sample'");
  EXPECT_EQ(parse_error("#version 400\nsample in vec2 uv; patch out vec4 p;"), "parsed");
  // Without a #version the oldest rules apply, under which even `flat` and `layout` are ordinary
  // names; the next case shows `flat` reserved at 130.
  EXPECT_EQ(parse_error("float flat, smooth, centroid, invariant, layout, highp, precision;"), "parsed");
  EXPECT_EQ(parse_error("#version 130\nfloat flat;"), "line 2, column 7: expected a name but found 'flat'");
  EXPECT_EQ(parse_error("#version 430\nbuffer B { float x[]; };"), "parsed");
  // Extensions bring layout qualifiers to versions where `layout` is a name.
  EXPECT_EQ(parse_error("#version 120\n#extension GL_ARB_explicit_attrib_location : enable\n"
                        "layout(location = 0) out vec4 c;"),
            "parsed");
  // The first #version decides, wherever it stands.
  EXPECT_EQ(parse_error("float x;\n#version 400\nsample in vec2 uv;"), "parsed");
}

TEST(Parser, ReadsUnknownTypeNamesAsTypes) {
  // `Light` is never declared, so only the grammar can tell a type from a variable. `Light[2] o`
  // and `n[0] = m` both start with a name and a bracketed number: a name after the bracket makes
  // the first a declaration, the '=' makes the second an expression. `Light[2](m, m)` is a
  // constructor call on an array type.
  auto parsed = support::parse_shader(
      "Light sun;\nLight[2] lamps;\nvoid f(Light l, in Light[2] ls) {\n"
      "  Light m = Light(1.0); Light n[3]; Light[2] o = Light[2](m, m); m = sun; n[0] = m; o[1].color = m.color;\n"
      "}");
  ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
  EXPECT_EQ(support::print(parsed->unit, kCompactPrinterSettings),
            "Light sun;Light[2]lamps;void f(Light l,in Light[2]ls){Light m=Light(1.);Light n[3];"
            "Light[2]o=Light[2](m,m);m=sun;n[0]=m;o[1].color=m.color;}");
  // 43 characters reach just past the comma in the parameter list: 11 for the first line, 16 for
  // the second and 16 of the third, line feeds included.
  EXPECT_EQ(support::print(parsed->unit, kReadablePrinterSettings).substr(0, 43),
            "Light sun;\nLight[2] lamps;\nvoid f(Light l, ");
}

TEST(Parser, PutsAPositionOnEveryExternalDeclaration) {
  auto parsed = support::parse_shader("uniform float a;\nvoid main() {\n  a;\n}\n;\n#define X 1\nint b = X;");
  ASSERT_TRUE(parsed.has_value());
  const auto& declarations = parsed->unit.declarations;
  // The #define leaves no node, while the lone semicolon counts as a declaration. Stopping here on
  // a wrong count keeps the indexing below in range.
  ASSERT_EQ(declarations.size(), 4u);
  // A span is source, begin and end, with the end exclusive: "uniform float a;" fills bytes 0 to
  // 15, and the line feed at 16 belongs to no declaration.
  EXPECT_EQ(declarations[0].span, (SourceSpan{0, 0, 16}));
  EXPECT_EQ(declarations[1].span, (SourceSpan{0, 17, 37}));
  EXPECT_EQ(declarations[2].span, (SourceSpan{0, 38, 39}));
  // The #define line fills bytes 40 to 51, so this declaration starts at 52. Its end is measured
  // in the text as written, where `X;` still stands, and not after expansion.
  EXPECT_EQ(declarations[3].span, (SourceSpan{0, 52, 62}));
  const auto& main = std::get<FunctionDefinition>(declarations[1].node);
  // Statements count from the start of the source as well, not from their function: 17 for the
  // function, 14 for its first line with the line feed and 2 blanks make 33.
  EXPECT_EQ(main.body.statements[0]->span, (SourceSpan{0, 33, 35}));
}

TEST(Parser, TellsAFunctionDefinitionsNameReturnTypeAndParameters) {
  auto parsed = support::parse_shader(
      "#define ENTRY main\nvoid ENTRY(void) {}\nconst int f(float x[2], inout vec3);\nfloat[2] g() { return "
      "float[2](1.0, 2.0); }");
  ASSERT_TRUE(parsed.has_value());
  const auto& main = std::get<FunctionDefinition>(parsed->unit.declarations[0].node).prototype;
  // The name is the one after macro expansion, not the ENTRY that the source spells.
  EXPECT_EQ(main.name, "main");
  EXPECT_EQ(main.return_type.specifier.name, "void");
  EXPECT_TRUE(main.return_type.qualifier.empty());
  EXPECT_FALSE(main.return_type.specifier.array.has_value());
  // `(void)` means no parameters, so it must not show up as one unnamed parameter of type void.
  EXPECT_TRUE(main.parameters.empty());

  // A prototype without a body sits inside a Declaration, whereas a function with a body is a node
  // of its own kind; std::get throws if the parser chose the other one.
  const auto& f = std::get<FunctionPrototype>(std::get<Declaration>(parsed->unit.declarations[1].node));
  ASSERT_EQ(f.return_type.qualifier.items.size(), 1u);
  EXPECT_EQ(f.return_type.qualifier.items[0].keyword, "const");
  ASSERT_EQ(f.parameters.size(), 2u);
  EXPECT_EQ(f.parameters[0].name, "x");
  // In `float x[2]` the array belongs to the parameter, while in the `float[2]` that g returns it
  // belongs to the type specifier.
  EXPECT_TRUE(f.parameters[0].array.has_value());
  EXPECT_EQ(f.parameters[1].qualifier.items[0].keyword, "inout");
  // An unnamed parameter has an empty name but still counts as a parameter.
  EXPECT_EQ(f.parameters[1].name, "");

  const auto& g = std::get<FunctionDefinition>(parsed->unit.declarations[2].node).prototype;
  EXPECT_TRUE(g.return_type.specifier.array.has_value());
}

TEST(Parser, ReportsWhereTheSourceGoesWrong) {
  // The blank between '/' and '*' matters, as the two together would open a comment.
  EXPECT_EQ(parse_error("void f() { x = a / *p; }"), "line 1, column 20: expected an expression but found '*'");
  // The last line feed starts a third line, so the end of the source is at its first column.
  EXPECT_EQ(parse_error("void main() {\n  x = 1;\n"), "line 3, column 1: expected '}' but found the end of the source");
  EXPECT_EQ(parse_error("void main() { x = 1.0.0; }"), "line 1, column 19: invalid number '1.0.0'");
  // Only the first fault is reported; `1f` and `0x` behind it are not reached.
  EXPECT_EQ(parse_error("void main() { x = 09 + 1f + 0x; }"), "line 1, column 19: invalid number '09'");
  EXPECT_EQ(parse_error("float x = 1;;\nvoid main() { if (x) else; }"),
            "line 2, column 22: expected an expression but found 'else'");
  EXPECT_EQ(parse_error("#version 130\nstruct { float a; } s; int;\nprecision float x;"),
            "line 3, column 11: expected a precision qualifier but found 'float'");
  EXPECT_EQ(parse_error("void main() { do x++; until (x); }"), "line 1, column 23: expected 'while' but found 'until'");
  EXPECT_EQ(parse_error("layout(location = 0 in vec3 p;"), "line 1, column 21: expected ')' but found 'in'");
  // The character takes two bytes in UTF-8, and the message quotes both instead of half of it.
  EXPECT_EQ(parse_error("caf\xC3\xA9 x;"), "line 1, column 4: unexpected character '\xC3\xA9'");
}

TEST(ParseWithoutPreprocessing, KeepsDirectiveLinesAsNodesAndExpandsNothing) {
  const ParseOptions options;
  auto parsed = parse_without_preprocessing(
      "#version 150\n#extension GL_x : require\nuniform float SCALE;\n#moj_import <fog.glsl>\n"
      "#pragma  optimize(on)\nvoid main() { gl_FragColor = vec4(SCALE); }\n#moj_import \"a b.glsl\"",
      options);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
  std::string printed;
  print_translation_unit(*parsed, kCompactPrinterSettings, printed);
  EXPECT_EQ(printed,
            "#version 150\n#extension GL_x : require\nuniform float SCALE;\n#moj_import <fog.glsl>\n"
            "#pragma optimize(on)\nvoid main(){gl_FragColor=vec4(SCALE);}\n#moj_import \"a b.glsl\"");
  // Nodes of this parse carry the source number 0x8000'0000, where the full parse gives 0. Offsets
  // count as before: the three lines ahead of the import take 13, 26 and 21 bytes, so it starts at
  // 60.
  EXPECT_EQ(parsed->declarations[0].span, (SourceSpan{0x8000'0000, 0, 12}));
  EXPECT_EQ(parsed->declarations[3].span, (SourceSpan{0x8000'0000, 60, 82}));
}

TEST(ParseWithoutPreprocessing, FailsOnWhatOnlyPreprocessingWouldMend) {
  const ParseOptions options;
  auto failure = [&](const char* text) {
    auto parsed = parse_without_preprocessing(text, options);
    return parsed ? std::string("parsed") : parsed.error().text();
  };
  // Accepting the #define would leave `P` unexpanded and the declaration misread, so the directive
  // itself is refused.
  EXPECT_EQ(failure("#define P highp\nP float x;"),
            "line 1, column 2: the preprocessor directive '#define' is not expected here");
  EXPECT_EQ(failure("#version 130\nP float x;"), "line 2, column 9: expected ';' but found 'x'");
  EXPECT_EQ(failure("void main() {\n#pragma x\n}"),
            "line 2, column 1: a preprocessor directive cannot stand inside a function");
  EXPECT_EQ(failure("#version 400\nfloat sample;"), "line 2, column 7: expected a name but found 'sample'");
  EXPECT_EQ(failure("#moj_import fog"), "line 1, column 2: #moj_import needs a file name between <> or \"\"");
  // A lone '#' does nothing under the preprocessor, but here it is refused; column 2 is where its
  // name would start.
  EXPECT_EQ(failure("#\nint x;"), "line 1, column 2: the preprocessor directive '#' is not expected here");
}

}  // namespace
}  // namespace marrowkit::glsl

// Directives put back into the preprocessed translation unit: where each
// lands, which become nodes, and the one #version.
#include "src/glsl/directive_insertion.h"

#include <gtest/gtest.h>

#include <string>

#include "src/glsl/printer.h"
#include "src/glsl/tests/glsl_test_support.h"

namespace marrowkit::glsl {
namespace {

std::string with_directives(const std::string& text) {
  return support::reprint(text, kCompactPrinterSettings);
}

TEST(InsertDirectives, PutsEachAfterTheDeclarationsBeforeIt) {
  EXPECT_EQ(with_directives("#version 150\nvoid main() {}"), "#version 150\nvoid main(){}");
  EXPECT_EQ(with_directives("int a;\n#define X\nint b;\n#pragma p\nint c;"), "int a;int b;\n#pragma p\nint c;");
  EXPECT_EQ(with_directives("int a;\n#pragma end"), "int a;\n#pragma end");
  EXPECT_EQ(with_directives("#pragma first\n#extension GL_x : warn\nint a;"),
            "#pragma first\n#extension GL_x : warn\nint a;");
  // A directive inside a declaration comes after it.
  EXPECT_EQ(with_directives("void f() {\n#pragma inner\n}\nint b;"), "void f(){}\n#pragma inner\nint b;");
  EXPECT_EQ(with_directives("int a = 1 +\n#pragma mid\n2; int b;"), "int a=1+2;\n#pragma mid\nint b;");
}

TEST(InsertDirectives, KeepsTheFirstVersionWithTheHighestNumber) {
  EXPECT_EQ(with_directives("#version 150\n#version 330 core\nint a;\n#version 140 compatibility\nvoid main() {}"),
            "#version 330 core\nint a;void main(){}");
}

TEST(InsertDirectives, PutsAnImportWhereItsLineStood) {
  // The #moj_import line moves the cursor past `a`; its placeholder, a
  // directive of the included text, lands there.
  EXPECT_EQ(with_directives("int a;\n#moj_import <x.glsl>\nint b;"), "int a;\n#moj_import <x.glsl>\nint b;");
  EXPECT_EQ(with_directives("#moj_import <x.glsl>\n#moj_import \"y.glsl\"\n"),
            "#moj_import <x.glsl>\n#moj_import \"y.glsl\"");
}

TEST(InsertDirectives, NeverMovesTheCursorForADirectiveOfAnotherSource) {
  auto parsed = support::parse_shader("int a;\nint b;");
  ASSERT_TRUE(parsed.has_value());
  const Directive elsewhere{DirectiveKind::kPragma, "p", SourceSpan{7, 0, 100}, PragmaDirective{"p"}};
  const Directive between{DirectiveKind::kDefine, "X", SourceSpan{0, 6, 7}, std::nullopt};
  const Directive other{DirectiveKind::kPragma, "q", SourceSpan{9, 0, 100}, PragmaDirective{"q"}};
  const Directive list[] = {elsewhere, between, other};
  insert_directives(parsed->unit, list);
  EXPECT_EQ(support::print(parsed->unit, kCompactPrinterSettings), "#pragma p\nint a;\n#pragma q\nint b;");
  EXPECT_EQ(parsed->unit.declarations[0].span, (SourceSpan{7, 0, 100}));
}

}  // namespace
}  // namespace marrowkit::glsl

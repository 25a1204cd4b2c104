// The printer: what each preset writes, and that the text keeps the tree's
// meaning (operators that would glue, parentheses, dangling else, literals).
#include "src/glsl/printer.h"

#include <gtest/gtest.h>

#include <string>

#include "src/glsl/tests/glsl_test_support.h"

namespace marrowkit::glsl {
namespace {

using support::reprint;

// A source and its minified text; the second member is also fed back in as a source, so it has to
// be valid GLSL itself.
struct CompactCase {
  const char* input;
  const char* compact;
};

class CompactPrinting : public ::testing::TestWithParam<CompactCase> {};

// Each case runs twice: input to compact text, then compact text to itself. The second pass
// catches output that reads back as other tokens or as another tree, such as "a--b" written for a
// minus minus b.
TEST_P(CompactPrinting, WritesTheShortestTextThatKeepsTheMeaning) {
  const CompactCase& c = GetParam();
  const std::string compact = reprint(c.input, kCompactPrinterSettings);
  EXPECT_EQ(compact, c.compact);
  // The output is its own minified form.
  EXPECT_EQ(reprint(compact, kCompactPrinterSettings), compact);
}

// Parentheses stay where leaving them out would regroup: with a=5, b=3, c=1, a-(b-c) is 3 but
// a-b-c is 1. In a << (b + 1) they go, as + binds tighter than <<. Without its braces,
// if(a){if(b)x=1;}else would hand the else to the inner if; once the inner if has an else of its
// own, the braces can go. The blank in "1. .x" matters because a number token takes in following
// dots and letters, so "1..x" would be read as one token.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompactPrinting,
    ::testing::Values(
        // Operators that would read as one token.
        CompactCase{"void f() { x = a - -b; }", "void f(){x=a- -b;}"},
        CompactCase{"void f() { x = a + +b; y = - -b; z = a - --b; w = a-- - b; }",
                    "void f(){x=a+ +b;y=- -b;z=a- --b;w=a-- -b;}"},
        CompactCase{"void f() { b = a < -1 && !c; }", "void f(){b=a<-1&&!c;}"},
        // Parentheses only where the tree needs them.
        CompactCase{"void f() { x = (a + b) * c; y = a - (b - c); z = (a - b) - c; w = a * (b / c); }",
                    "void f(){x=(a+b)*c;y=a-(b-c);z=a-b-c;w=a*(b/c);}"},
        CompactCase{"void f() { x = ((a)); y = -(a + b); z = (-a).x; v = (a ? b : c).y; }",
                    "void f(){x=a;y=-(a+b);z=(-a).x;v=(a?b:c).y;}"},
        CompactCase{"void f() { x = (a, b); g((a, b), c); y = a ? b, c : d; z = (a = b) ? c : (d = e); }",
                    "void f(){x=(a,b);g((a,b),c);y=a?b,c:d;z=(a=b)?c:d=e;}"},
        CompactCase{"void f() { a = b = c; x = (a ? b : c) ? d : e; y = a ? b : c ? d : e; }",
                    "void f(){a=b=c;x=(a?b:c)?d:e;y=a?b:c?d:e;}"},
        CompactCase{"void f() { x = a << (b + 1) | c & d ^ e; y = (a || b) && c; }",
                    "void f(){x=a<<b+1|c&d^e;y=(a||b)&&c;}"},
        // A dangling else keeps its if: the block around a lone if stays.
        CompactCase{"void f() { if (a) { if (b) x = 1; } else x = 2; }", "void f(){if(a){if(b)x=1;}else x=2;}"},
        CompactCase{"void f() { if (a) { for (;;) if (b) x = 1; } else { x = 2; } }",
                    "void f(){if(a){for(;;)if(b)x=1;}else x=2;}"},
        CompactCase{"void f() { if (a) { if (b) x = 1; else x = 3; } else x = 2; }",
                    "void f(){if(a)if(b)x=1;else x=3;else x=2;}"},
        CompactCase{"void f() { if (a) { { if (b) x = 1; } } else x = 2; }", "void f(){if(a){if(b)x=1;}else x=2;}"},
        CompactCase{"void f() { if (a) { if (b) x = 1; } }", "void f(){if(a)if(b)x=1;}"},
        // Blocks of one statement collapse, but not declarations, labels
        // or function bodies.
        CompactCase{
            "void f() { while (a) { b++; } do { c--; } while (c > 0); for (int i = 0; i < 4; i++) { s += i; } }",
            "void f(){while(a)b++;do c--;while(c>0);for(int i=0;i<4;i++)s+=i;}"},
        CompactCase{"void f() { if (a) { float t = 1.0; } if (b) { } }", "void f(){if(a){float t=1.;}if(b){}}"},
        CompactCase{"int f(int x) { switch (x) { case 1: return 2; default: { break; } } return 0; }",
                    "int f(int x){switch(x){case 1:return 2;default:{break;}}return 0;}"},
        CompactCase{"void f() { if (a) x = 1; else if (b) x = 2; else { x = 3; } }",
                    "void f(){if(a)x=1;else if(b)x=2;else x=3;}"},
        // Float literals keep a dot or an exponent; other literals stay.
        CompactCase{"#version 110\nvoid f() { float x = 1.0; }", "#version 110\nvoid f(){float x=1.;}"},
        CompactCase{"void f() { v = vec4(0.50, 10.0, 0.0, 2.0e+03); w = 1.5E-05f + 00.25 + 3e2 + 0.0e0; }",
                    "void f(){v=vec4(.5,10.,0.,2e3);w=1.5e-5+.25+3e2+0e0;}"},
        CompactCase{"void f() { d = 1.0lf; i = 0x1Fu + 017 + 7; b = true; }", "void f(){d=1.lf;i=0x1Fu+017+7;b=true;}"},
        CompactCase{"void f() { x = 1.0 .x; y = 2 .x; return .5; }", "void f(){x=1. .x;y=2 .x;return .5;}"},
        // Keywords and names keep the spaces between them.
        CompactCase{
            "#version 130\nuniform highp vec4 color;\nconst float k = 2.0;\nstruct Light { vec3 p; float r[2]; } l[4];",
            "#version 130\nuniform highp vec4 color;const float k=2.;struct Light{vec3 p;float r[2];}l[4];"},
        CompactCase{"layout(location = 0, std140) in vec3 p;\nlayout(std140) uniform Globals { mat4 m; vec2 s; } g;",
                    "layout(location=0,std140)in vec3 p;layout(std140)uniform Globals{mat4 m;vec2 s;}g;"},
        CompactCase{
            "#version 150\ninvariant gl_Position;precision mediump float;flat out int id[];layout(triangles) in;",
            "#version 150\ninvariant gl_Position;precision mediump float;flat out int id[];layout(triangles)in;"},
        CompactCase{"float a[2] = float[2](1.0, 2.0), b[] = { 3.0, 4.0, };\nvec3 f(in vec3 v[2], const float);",
                    "float a[2]=float[2](1.,2.),b[]={3.,4.};vec3 f(in vec3 v[2],const float);"},
        CompactCase{"void main(void) { int n = a.length(); discard; }", "void main(){int n=a.length();discard;}"},
        // Directives stand on lines of their own; nothing else does.
        CompactCase{"#version 150 core\n#extension GL_ARB_gpu_shader5 : enable\nvoid a() {}\n#pragma optimize(on)\n"
                    "void b() {}\nvoid c() {}",
                    "#version 150 core\n#extension GL_ARB_gpu_shader5 : enable\nvoid a(){}\n#pragma optimize(on)\n"
                    "void b(){}void c(){}"},
        CompactCase{"void a() {}\n#pragma once\n", "void a(){}\n#pragma once"}));

// The printer adds no braces and removes none in this preset: the else-if branch written without a
// block stays without one, its statement indented on the next line. Case labels stand one level
// inside the switch and their statements one level further in.
TEST(ReadablePrinting, IndentsFourSpacesAndSpacesOperators) {
  // The input has hardly any white space, so the line breaks, indents and blanks in the expected
  // text come from the printer.
  const char* input =
      "#version 330\nlayout(location=0) in vec3 Position;uniform Block{mat4 m;}b;struct S{float a,b;};"
      "float g(float x,float y){return x*y+1.0;}"
      "void main(){float a[2]={1.0,2.0};if(a[0]<1.0){a[1]=0.5;}else if(a[1]>2.0)a[0]=1.0;else{a[0]=a[1];}"
      "for(int i=0;i<2;i++){while(true)break;}do{a[0]-=1.0;}while(a[0]>0.0);"
      "switch(int(a[0])){case 0:case 1:a[1]=2.0;break;default:discard;}}";
  // The last closing brace has no line end after it; line ends separate parts and do not close the
  // text.
  EXPECT_EQ(reprint(input, kReadablePrinterSettings),
            "#version 330\n"
            "layout(location = 0) in vec3 Position;\n"
            "uniform Block {\n"
            "    mat4 m;\n"
            "} b;\n"
            "struct S {\n"
            "    float a, b;\n"
            "};\n"
            "float g(float x, float y) {\n"
            "    return x * y + 1.0;\n"
            "}\n"
            "void main() {\n"
            "    float a[2] = { 1.0, 2.0 };\n"
            "    if (a[0] < 1.0) {\n"
            "        a[1] = 0.5;\n"
            "    } else if (a[1] > 2.0)\n"
            "        a[0] = 1.0;\n"
            "    else {\n"
            "        a[0] = a[1];\n"
            "    }\n"
            "    for (int i = 0; i < 2; i++) {\n"
            "        while (true)\n"
            "            break;\n"
            "    }\n"
            "    do {\n"
            "        a[0] -= 1.0;\n"
            "    } while (a[0] > 0.0);\n"
            "    switch (int(a[0])) {\n"
            "        case 0:\n"
            "        case 1:\n"
            "            a[1] = 2.0;\n"
            "            break;\n"
            "        default:\n"
            "            discard;\n"
            "    }\n"
            "}");
}

// Both presets work from the same tree, so going through the readable text must lose nothing the
// compact text needs.
TEST(ReadablePrinting, IsIdempotentAndMinifiesToTheCompactText) {
  const char* input =
      "#version 150\nuniform sampler2D t; in vec2 uv; out vec4 c;\n#pragma x\n"
      "void main() { vec4 s = texture(t, uv); if (s.a < 0.1) { discard; } c = s * vec4(1.0, 0.5, 0.25, 1.0); }";
  const std::string readable = reprint(input, kReadablePrinterSettings);
  // A difference here would mean that the readable text parses to a tree other than the one it was
  // printed from.
  EXPECT_EQ(reprint(readable, kReadablePrinterSettings), readable);
  // The readable text still has the braces around discard and literals such as 1.0; the compact
  // preset shortens them the same way as in the original input.
  EXPECT_EQ(reprint(readable, kCompactPrinterSettings), reprint(input, kCompactPrinterSettings));
}

// The print functions can be called on a single node of a tree, without the translation unit
// around it.
TEST(PrintingParts, StatementsAndExpressionsPrintAlone) {
  auto parsed = support::parse_shader("void main() { if (a) { x = -(-y); } }");
  ASSERT_TRUE(parsed.has_value());
  // std::get throws if the first declaration is anything but a function definition. The reference
  // points into parsed, which therefore has to outlive it.
  const auto& main = std::get<FunctionDefinition>(parsed->unit.declarations[0].node);
  std::string statement;
  print_statement(*main.body.statements[0], kCompactPrinterSettings, statement);
  // Unary minus inside unary minus needs no parentheses, but without the blank the two signs would
  // read as a decrement.
  EXPECT_EQ(statement, "if(a)x=- -y;");
  std::string readable;
  print_statement(*main.body.statements[0], kReadablePrinterSettings, readable);
  // Printing begins at indent level zero whatever the statement's depth in the source, and leaves
  // no line end behind.
  EXPECT_EQ(readable, "if (a) {\n    x = - -y;\n}");
  const auto& branch = std::get<IfStatement>(main.body.statements[0]->node);
  // The block is still in the tree although the compact text leaves it out, so the assignment is
  // reached through a CompoundStatement.
  const auto& assignment =
      std::get<ExpressionStatement>(std::get<CompoundStatement>(branch.then_branch->node).statements[0]->node);
  // Starting with some text shows that the printer appends to the string and does not replace it.
  std::string expression = "prefix ";
  print_expression(*assignment.expression, kReadablePrinterSettings, expression);
  // The semicolon belongs to the statement, so an expression printed alone has none.
  EXPECT_EQ(expression, "prefix x = - -y");
}

// A list is printed as the inside of a block without its braces: the compact form runs the
// statements together, the readable form puts a line end between them and none after the last.
TEST(PrintingParts, StatementListsKeepEachStatementsSeparator) {
  auto parsed = support::parse_shader("void main() { x = 1; if (a) { y = 2; } z = 3; }");
  ASSERT_TRUE(parsed.has_value());
  const auto& body = std::get<FunctionDefinition>(parsed->unit.declarations[0].node).body.statements;
  std::string compact;
  print_statements(body, kCompactPrinterSettings, compact);
  EXPECT_EQ(compact, "x=1;if(a)y=2;z=3;");
  std::string readable;
  print_statements(body, kReadablePrinterSettings, readable);
  EXPECT_EQ(readable, "x = 1;\nif (a) {\n    y = 2;\n}\nz = 3;");
}

TEST(ShortestFloatLiteral, DropsWhatDoesNotChangeTheValue) {
  EXPECT_EQ(shortest_float_literal("1.0"), "1.");
  EXPECT_EQ(shortest_float_literal("0.0"), "0.");
  EXPECT_EQ(shortest_float_literal("000.500"), ".5");
  EXPECT_EQ(shortest_float_literal("1.0e10"), "1e10");
  EXPECT_EQ(shortest_float_literal("1.e+010F"), "1e10");
  EXPECT_EQ(shortest_float_literal(".0E-0"), "0e0");
  EXPECT_EQ(shortest_float_literal("2.50LF"), "2.5lf");
  // Digits are not moved into the exponent: 100e2 stays, though 1e4 has the same value.
  EXPECT_EQ(shortest_float_literal("100e2"), "100e2");
}

}  // namespace
}  // namespace marrowkit::glsl

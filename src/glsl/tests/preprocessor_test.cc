// The preprocessor: macros, conditional blocks, directives and their list,
// includes through a file system, and its errors.
#include "src/glsl/preprocessor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "src/glsl/moj_import_placeholders.h"
#include "src/glsl/printer.h"
#include "src/glsl/tests/glsl_test_support.h"

namespace marrowkit::glsl {
namespace {

// The preprocessed text, minified ("error: ..." for a failure).
std::string preprocessed(const std::string& text) {
  // Compact printing drops the input's layout and the parentheses the tree does not need, so the
  // expected texts below show tokens and structure: the expansion ((1.0 + y) * (z)) comes back as
  // (1.+y)*z.
  return support::reprint(text, kCompactPrinterSettings);
}

// One source and the text that preprocessed() must give for it: the minified result, or the whole
// error message with its line and column.
struct Case {
  const char* input;
  const char* output;
};

class Preprocessing : public ::testing::TestWithParam<Case> {};

// preprocessed() returns a std::string, so the comparison with the char pointer in output is by
// content, not by address.
TEST_P(Preprocessing, GivesTheExpandedSource) {
  EXPECT_EQ(preprocessed(GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Macros, Preprocessing,
    ::testing::Values(
        Case{"#define SCALE 2.0\nfloat x = SCALE;", "float x=2.;"},
        Case{"#define MUL(a, b) ((a) * (b))\nfloat x = MUL(1.0 + y, z) + MUL ( p , (q, r) );",
             "float x=(1.+y)*z+p*(q,r);"},
        Case{"#define ENTRY main\nvoid ENTRY() {}", "void main(){}"},
        Case{"#define P highp\n#version 130\nP float x;", "#version 130\nhighp float x;"},
        // A macro is not expanded inside its own expansion.
        Case{"#define A A + 1\nint x = A;", "int x=A+1;"},
        Case{"#define A B\n#define B A\nint x = A; int y = B;", "int x=A;int y=B;"},
        // A function-like macro's name alone is a name.
        Case{"#define f(x) x\nint f = 1; int y = f (2);", "int f=1;int y=2;"},
        // Arguments are expanded first; the result is rescanned with what follows.
        Case{"#define ONE 1\n#define ID(x) x\nint x = ID(ONE);", "int x=1;"},
        Case{"#define f(x) x * 2\n#define g f\nint x = g(3);", "int x=3*2;"},
        Case{"#define f(a) a*g\n#define g(a) f(a)\nint x = f(2)(9);", "int x=2*9*g;"},
        Case{"#define EMPTY()\n#define N() 5\nint x EMPTY() = N();", "int x=5;"},
        // ## pastes, also with an empty argument, and is not expanded first.
        Case{"#define CAT(a, b) a ## b\n#define my 0\nint CAT(my, Var) = CAT(1, 2) + CAT(, 3);", "int myVar=12+3;"},
        Case{"#define CAT3(a, b, c) a ## b ## c\nint CAT3(x, _, y) = CAT3(1, 0, 0);", "int x_y=100;"},
        Case{"#define LONG 1 + \\\n 2\nint x = LONG;", "int x=1+2;"},
        Case{"#define A 1 /* a comment\n over lines */ + 2\nint x = A;", "int x=1+2;"},
        Case{"\n\nint x = __LINE__;\n#line 20\nint y = __LINE__; int z = __FILE__;", "int x=3;int y=20;int z=0;"},
        Case{"#version 330\nint v = __VERSION__;", "#version 330\nint v=330;"},
        Case{"#version 150\n#ifdef GL_core_profile\nint core;\n#endif\n#ifdef GL_ES\nint es;\n#endif",
             "#version 150\nint core;"},
        Case{"#version 150 compatibility\n#if defined GL_compatibility_profile\nint c;\n#endif",
             "#version 150 compatibility\nint c;"}));

// The arithmetic cases fix precedence: (1 << 4) - (32 >> 2) is 16 - 8 = 8, and 7 & 3 | 8 ^ 1 is 3
// | 9 = 11, since & binds before ^ and ^ before |. A division by zero in an operand that && or ||
// skips is no error. Inside a skipped block, characters and directives that would otherwise fail
// are passed over, but nested #if lines still count, so that their #else and #endif do not end the
// outer block.
INSTANTIATE_TEST_SUITE_P(
    Conditionals, Preprocessing,
    ::testing::Values(
        Case{"#if 1 + 2 * 3 == 7 && defined(A) == 0 && !defined A\nint a;\n#elif 1\nint b;\n#else\nint c;\n#endif",
             "int a;"},
        Case{"#define V 2\n#if V == 1\nint a;\n#elif V == 2\nint b;\n#elif V == 2\nint c;\n#else\nint d;\n#endif",
             "int b;"},
        Case{"#if 0\n#if 1\nint a;\n#else\nint b;\n#endif\n#elif 0\nint c;\n#else\nint d;\n#endif", "int d;"},
        Case{"#if 0\n$ @ ` 'unclosed\n#foo\n#error no\n#endif\nint a;", "int a;"},
        Case{"#define A\n#undef A\n#ifndef A\nint a;\n#endif\n#ifdef A\nint b;\n#endif", "int a;"},
        Case{"#if 0 && (1 / 0) || 1 || 1 % 0\nint a;\n#endif", "int a;"},
        Case{"#if UNDEFINED == 0 && 0x10 == 16 && 010 == 8 && 3u == 3 && (-1 < 0) && (~0 == -1)\nint a;\n#endif",
             "int a;"},
        Case{"#if (1 << 4) - (32 >> 2) == 8 && (7 & 3 | 8 ^ 1) == 11 && 9 / 2 % 3 == 1 && 2 >= 2 && 1 != 2\n"
             "int a;\n#endif",
             "int a;"},
        Case{"#define F(x) (x + 1)\n#if F(1) == 2\nint a;\n#endif", "int a;"},
        Case{"#\n#pragma optimize(off) // kept\nint a;", "#pragma optimize(off) // kept\nint a;"}));

INSTANTIATE_TEST_SUITE_P(
    Errors, Preprocessing,
    ::testing::Values(
        Case{"#if 1\nint a;", "error: line 1, column 1: #if has no matching #endif"},
        Case{"int a;\n#endif", "error: line 2, column 2: #endif without #if"},
        Case{"#if 1\n#else\n#elif 1\n#endif", "error: line 3, column 2: #elif after #else"},
        Case{"#ifdef\n#endif", "error: line 1, column 2: #ifdef needs a macro name"},
        Case{"#ifdef A B\n#endif", "error: line 1, column 10: unexpected 'B' after #ifdef"},
        Case{"#define A 1\n#define A 1\n#define A 2",
             "error: line 3, column 9: the macro 'A' is redefined differently"},
        Case{"#define __LINE__ 1", "error: line 1, column 9: the predefined macro '__LINE__' cannot be changed"},
        Case{"#undef __FILE__", "error: line 1, column 8: the predefined macro '__FILE__' cannot be changed"},
        Case{"#define GL_thing 1", "error: line 1, column 9: macro names beginning with 'GL_' are reserved"},
        Case{"#define defined", "error: line 1, column 9: 'defined' cannot be a macro name"},
        Case{"#define f(a, a) a", "error: line 1, column 14: the macro parameter 'a' is repeated"},
        Case{"#define f(a b) a", "error: line 1, column 13: expected ',' or ')' in the macro parameters"},
        Case{"#define f(a) ## a", "error: line 1, column 9: '##' cannot stand at either end of a macro"},
        Case{"#define f(x) x\nint y = f(1, 2);", "error: line 2, column 9: macro 'f' takes 1 arguments, not 2"},
        Case{"#define f(x) x\nint y = f(1;",
             "error: line 2, column 9: the arguments of macro 'f' have no closing parenthesis"},
        Case{"#define C(a, b) a ## b\nint x = C(+, /);",
             "error: line 2, column 9: pasting '+' and '/' does not give a valid token"},
        Case{"#error stop here", "error: line 1, column 1: #error stop here"},
        Case{"#if 1 / 0\n#endif", "error: line 1, column 7: division by zero in preprocessor expression"},
        Case{"#if (1\n#endif", "error: line 1, column 6: preprocessor expression ends early"},
        Case{"#if 1 +\n#endif", "error: line 1, column 7: preprocessor expression ends early"},
        Case{"#if\n#endif", "error: line 1, column 2: #if needs an expression"},
        Case{"#if 1.5\n#endif", "error: line 1, column 5: '1.5' is no integer constant in preprocessor expression"},
        Case{"#if defined\n#endif", "error: line 1, column 5: 'defined' needs a macro name"},
        Case{"#if 1 2\n#endif", "error: line 1, column 7: unexpected '2' in preprocessor expression"},
        Case{"#pragmatic x", "error: line 1, column 2: unknown preprocessor directive '#pragmatic'"},
        Case{"#version x", "error: line 1, column 2: #version needs a version number"},
        Case{"#version 150 foo", "error: line 1, column 2: unknown #version profile 'foo'"},
        Case{"#extension GL_x : maybe", "error: line 1, column 2: unknown #extension behavior 'maybe'"},
        Case{"#extension GL_x", "error: line 1, column 2: #extension needs the form NAME : BEHAVIOR"},
        Case{"#line x", "error: line 1, column 2: #line needs a line number and optionally a source number"},
        Case{"#moj_import fog.glsl", "error: line 1, column 2: #moj_import needs a file name between <> or \"\""},
        Case{"#moj_import <fog.glsl> x", "error: line 1, column 2: unexpected text after the file name of #moj_import"},
        Case{"int a;\n/* open", "error: line 2, column 1: unterminated comment"},
        Case{"int x = 1 $ 2;", "error: line 1, column 11: unexpected character '$'"},
        Case{"int x = a # b;", "error: line 1, column 11: expected ';' but found '#'"}));

// Each directive met, with its text and span.
std::string listed(const std::string& text) {
  bool imports_seen = false;
  ImportPlaceholderFileSystem file_system(imports_seen);
  // The marker is the sole include directory; it shows up in the expected text joined to the file
  // name by a backslash.
  auto parsed = preprocess_and_parse(text, file_system, {std::string(kRelativeMarker)}, ParseOptions{});
  // The failure becomes the returned text, so a broken case shows its message in the comparison
  // instead of reading a result that is not there.
  if (!parsed) return "error: " + parsed.error().text();
  std::string out;
  for (const Directive& directive : parsed->directives) {
    // The form is "kind source:start-end [text]". The kind is printed as its enumerator's number,
    // so adding or moving a DirectiveKind enumerator changes the numbers expected below.
    out += std::to_string(static_cast<int>(directive.kind)) + " " + std::to_string(directive.span.source) + ":" +
           std::to_string(directive.span.start) + "-" + std::to_string(directive.span.end) + " [" + directive.text +
           "]\n";
  }
  return out;
}

TEST(DirectiveList, HoldsEveryDirectiveMetOutsideSkippedBlocksInOrder) {
  // Kinds: 0 empty, 1 define, 2 undef, 3 if, 4 ifdef, 5 ifndef, 6 elif,
  // 7 else, 8 endif, 9 line, 10 version, 11 extension, 12 pragma,
  // 13 moj_import.
  EXPECT_EQ(listed("#version 150 core\n"
                   "#extension GL_ARB_x : enable // why\n"
                   "  #  define A(x)  x  \n"
                   "#if 0\n#define B\n#else\n#undef A\n#endif\n"
                   "#ifdef A\n#elif 1\n#endif\n"
                   "#pragma  STDGL invariant(all)  \n"
                   "#moj_import <fog.glsl>\n"
                   "#line 40\n"
                   "#\n"),
            "10 0:0-17 [150 core]\n"
            "11 0:18-53 [GL_ARB_x : enable // why]\n"
            "1 0:56-75 [A(x)  x]\n"
            "3 0:76-81 [0]\n"
            "7 0:92-97 []\n"
            "2 0:98-106 [A]\n"
            "8 0:107-113 []\n"
            "4 0:114-122 [A]\n"
            "6 0:123-130 [1]\n"
            "8 0:131-137 []\n"
            "12 0:138-169 [STDGL invariant(all)  ]\n"
            "13 0:170-192 [<fog.glsl>]\n"
            "12 1:0-109 [__MARROWKIT_INTERNAL_MOJ_IMPORT_PLACEHOLDER_11644 "
            "__marrowkit_internal_relative_marker#45849\\fog.glsl]\n"
            "9 0:193-201 [40]\n"
            "0 0:202-203 []\n");
}

// Files by path; every read counted.
class MapFileSystem : public FileSystem {
 public:
  explicit MapFileSystem(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  // Paths come back unchanged, so a key of the map must be spelled just as the preprocessor asks
  // for it: directory, backslash, name, as in "lib\\a.glsl".
  std::expected<std::string, std::string> canonicalize(std::string_view path) override {
    return std::string(path);
  }
  // A file whose read is to fail must still have an entry, or the lookup would report it as not
  // found and read() would not be reached.
  bool exists(std::string_view path) override {
    return files_.contains(std::string(path));
  }
  std::expected<std::string, std::string> read(std::string_view path) override {
    // Counted before anything can fail, so a refused read counts too.
    ++reads;
    // This one path stands for a file that exists but cannot be read.
    if (std::string(path) == "lib\\broken.glsl") return std::unexpected("cannot read it");
    // at() throws for a path that is not in the map, so read() relies on exists() having been
    // asked first.
    return files_.at(std::string(path));
  }

  int reads = 0;

 private:
  std::map<std::string, std::string> files_;
};

// The name "b.glsl" inside lib\a.glsl resolves to lib\b.glsl, while "c.glsl" in the main text,
// which has no directory, resolves to plain c.glsl. Importing a.glsl twice repeats its
// declarations and those of b.glsl; the second "#define B 2" is accepted because it equals the
// first.
TEST(Includes, ResolveQuotedPathsBesideTheIncludingFile) {
  MapFileSystem file_system({{"lib\\a.glsl", "#moj_import \"b.glsl\"\nint a;\n"},
                             {"lib\\b.glsl", "#define B 2\nint b = B;\n"},
                             {"c.glsl", "int c;\n"},
                             {"lib\\broken.glsl", ""}});
  // The directory "none" holds no a.glsl, so the search has to go on to "lib".
  auto parsed = preprocess_and_parse("#moj_import <a.glsl>\n#moj_import \"c.glsl\"\n#moj_import <a.glsl>\nint d;",
                                     file_system, {"none", "lib"}, ParseOptions{});
  ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
  EXPECT_EQ(support::print(parsed->unit, kCompactPrinterSettings), "int b=2;int a;int c;int b=2;int a;int d;");
  // Five imports are carried out (a, b, c, a, b) but each of the three files is read once, so the
  // repeated ones reuse the text.
  EXPECT_EQ(file_system.reads, 3);
  // Declarations carry the source they came from.
  EXPECT_EQ(parsed->unit.declarations[0].span.source, 2u);
  // Declaration 0 is "int b", from b.glsl reached through a.glsl; declaration 5 is "int d" of the
  // main text, which is source 0.
  EXPECT_EQ(parsed->unit.declarations[5].span.source, 0u);

  auto missing = preprocess_and_parse("\n#moj_import <x.glsl>", file_system, {"lib"}, ParseOptions{});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text(), "line 2, column 2: '#moj_import' : could not find file for x.glsl");
  // The file system's own message is passed on, placed at the import directive in the main text.
  auto unreadable = preprocess_and_parse("#moj_import <broken.glsl>", file_system, {"lib"}, ParseOptions{});
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().text(), "line 1, column 2: cannot read it");
}

// Conditional blocks must balance within each source: the #endif in a.glsl does not close the #if
// left open in the main text. The message begins with the path because the position lies in an
// included file; errors in the main text have no such prefix.
TEST(Includes, ErrorsNameTheIncludedFile) {
  MapFileSystem file_system(std::map<std::string, std::string>{{"lib\\a.glsl", "int a;\n#endif\n"}});
  auto parsed = preprocess_and_parse("#if 1\n#moj_import <a.glsl>\n#endif", file_system, {"lib"}, ParseOptions{});
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().text(), "lib\\a.glsl, line 2, column 2: #endif without #if");
}

// Each parse starts with fresh macros: A is defined in source 0, but source 1 is parsed alone, so
// its A stays a name.
TEST(Preprocessor, NumbersItsSourcesAndParsesEachAlone) {
  bool imports_seen = false;
  ImportPlaceholderFileSystem file_system(imports_seen);
  Preprocessor preprocessor(file_system, {});
  const std::uint32_t first = preprocessor.add_source("#define A 1\nint a = A;");
  const std::uint32_t second = preprocessor.add_source("int b = A;");
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 1u);
  // The text has no #version line, so default_version supplies the version.
  auto parsed = preprocessor.parse(second, ParseOptions{.default_version = 150, .vulkan_semantics = true});
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(support::print(parsed->unit, kCompactPrinterSettings), "int b=A;");
  // "int b = A;" has ten characters, so the span runs from 0 to 10 in source 1.
  EXPECT_EQ(parsed->unit.declarations[0].span, (SourceSpan{1, 0, 10}));
  // Vulkan semantics predefine VULKAN as 100, and __VERSION__ takes the default 150.
  auto vulkan = preprocessor.parse(preprocessor.add_source("int v = VULKAN + __VERSION__;"),
                                   ParseOptions{.default_version = 150, .vulkan_semantics = true});
  ASSERT_TRUE(vulkan.has_value());
  EXPECT_EQ(support::print(vulkan->unit, kCompactPrinterSettings), "int v=100+150;");
}

}  // namespace
}  // namespace marrowkit::glsl

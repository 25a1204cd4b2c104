// The shader kind through its stream: statuses, outputs and error texts of
// full shaders and include segments under each strategy, the segment
// attempts, the byte order mark, and the shaders that must be copied
// because the game defines macros when it loads them.
#include "src/pack_file/shader_file/shader_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/pack_file_streams.h"

namespace marrowkit {
namespace {

using enum AssetType;
using Strategy = ShaderSourceTransformationStrategy;

// These names are option sets, not the strategy enumerators, which are reached here through
// Strategy. A using enum for the strategy in this scope would clash with them. The empty braces
// rely on minify being the default of ShaderFileOptions, as the "Minified" items below expect.
constexpr ShaderFileOptions kMinify{};
constexpr ShaderFileOptions kPrettify{.shader_source_transformation_strategy = Strategy::kPrettify,
                                      .is_top_level_shader = std::nullopt};
constexpr ShaderFileOptions kKeepAsIs{.shader_source_transformation_strategy = Strategy::kKeepAsIs,
                                      .is_top_level_shader = std::nullopt};
// The strategy stays at its default, so this minifies too; only the need for a main function is
// lifted.
constexpr ShaderFileOptions kNotTopLevel{.is_top_level_shader = false};

const std::string kBom = "\xEF\xBB\xBF";
// An error item starts with "!ShaderFile|", and its text carries the prefix of each error level,
// here "Shader error: " alone because a missing main has no prefix of its own.
const std::string kMissingMain =
    "!ShaderFile|Shader error: Non-included shaders must define a main function, but it was not defined";

// The one item of the file's stream: "status|data" or "!ShaderFile|text".
std::string process(const std::string& input, AssetType type, ShaderFileOptions options) {
  // The reader counts into this through the pointer, so it has to outlive the stream, which is
  // used up before this function returns.
  int reads = 0;
  OptimizedPackFile file = ShaderFile({.reader = std::make_unique<testing::PieceByteReader>(input, 5, false, &reads),
                                       .size_hint = input.size(),
                                       .asset_type = type,
                                       .options = options})
                               .process();
  // This has to stand before items_of, which drains the stream and so makes the reader read. Here
  // it proves that process() itself reads nothing.
  EXPECT_EQ(reads, 0);
  EXPECT_FALSE(file.is_compressed);
  EXPECT_FALSE(file.canonical_extension.has_value());
  const std::vector<std::string> items = testing::items_of(std::move(file));
  EXPECT_EQ(items.size(), 1u);
  // EXPECT_EQ does not stop the function, so an empty list can get this far, and front() on it
  // would be undefined.
  return items.empty() ? "" : items.front();
}

// One row of a table: the input, the asset type and options it goes in under, and the whole item
// that must come out. For an unchanged file that item repeats the input byte for byte.
struct Case {
  const char* name;
  std::string input;
  AssetType type;
  ShaderFileOptions options;
  std::string item;
};

// Runs every row even after a mismatch, and prints the row's name with each failure.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(process(c.input, c.type, c.options), c.item) << c.name;
  }
}

// Vertex and fragment shaders take the same route, so the rows mix the two types freely. What
// differs between rows is the strategy, whether main is required, and what the source holds.
TEST(ShaderFile, FullShaders) {
  // Ends in a line feed, which neither the minified nor the prettified output keeps.
  const std::string two_functions = "float f(float x) {\n    return x * 2.0;\n}\nvoid main() {\n    f(1.0);\n}\n";
  // Has directives before, between and after the declarations, to show that minified output breaks
  // the line around a directive but not between "uniform float t;" and the function after it.
  const std::string directives =
      "#version 150 core\n#extension GL_ARB_explicit_attrib_location : enable\n"
      "#pragma optimize(off)\nuniform float t;\nvoid main() {\n}\n#pragma debug(on)\n";
  check({
      {"two functions", two_functions, kVertexShader, kMinify,
       "Minified|float f(float x){return x*2.;}void main(){f(1.);}"},
      {"prettified", two_functions, kFragmentShader, kPrettify,
       "Prettified|float f(float x) {\n    return x * 2.0;\n}\nvoid main() {\n    f(1.0);\n}"},
      {"nesting", "void main(){if(a){b=c+1;}else{for(i=0;i<2;i++){}}}", kVertexShader, kPrettify,
       "Prettified|void main() {\n    if (a) {\n        b = c + 1;\n    } else {\n        for (i = 0; i < 2; i++) {\n"
       "        }\n    }\n}"},
      {"one-statement blocks lose their braces", "void main(){if(a){b=1;}}", kVertexShader, kMinify,
       "Minified|void main(){if(a)b=1;}"},
      {"directives on lines of their own", directives, kVertexShader, kMinify,
       "Minified|#version 150 core\n#extension GL_ARB_explicit_attrib_location : enable\n#pragma optimize(off)\n"
       "uniform float t;void main(){}\n#pragma debug(on)"},
      {"imports come back in their form", "#moj_import <fog.glsl>\n#moj_import \"sub/light.glsl\"\nvoid main() {}\n",
       kFragmentShader, kMinify, "Minified|#moj_import <fog.glsl>\n#moj_import \"sub/light.glsl\"\nvoid main(){}"},
      {"the byte order mark goes", kBom + "void main() {}", kFragmentShader, kMinify, "Minified|void main(){}"},
      {"no main", "void f() {}", kVertexShader, kMinify, kMissingMain},
      {"no main, not top level", "void f() {}", kVertexShader, kNotTopLevel, "Minified|void f(){}"},
      {"no main, keep as is", "void f() {}", kFragmentShader, kKeepAsIs, kMissingMain},
      {"keep as is keeps the byte order mark", kBom + "void main() {\n}\n", kFragmentShader, kKeepAsIs,
       "Validated and copied|" + kBom + "void main() {\n}\n"},
      {"keep as is reports syntax errors", kBom + "void main() {\n    x = ;\n}\n", kFragmentShader, kKeepAsIs,
       "!ShaderFile|Shader error: Syntax error: line 2, column 9: expected an expression but found ';'"},
      {"syntax error", "void main() {\n    x = ;\n}\n", kVertexShader, kMinify,
       "!ShaderFile|Shader error: Syntax error: line 2, column 9: expected an expression but found ';'"},
      {"not UTF-8", "void main() {}\xC3\x28", kVertexShader, kMinify,
       "!ShaderFile|Shader error: Invalid encoding: invalid utf-8 sequence of 1 bytes from index 14"},
      {"not UTF-8 after the mark", kBom + "\xC3\x28", kVertexShader, kKeepAsIs,
       "!ShaderFile|Shader error: Invalid encoding: invalid utf-8 sequence of 1 bytes from index 0"},
      {"cut UTF-8", "void main() {}\xE2\x82", kFragmentShader, kMinify,
       "!ShaderFile|Shader error: Invalid encoding: incomplete utf-8 byte sequence from index 14"},
      {"a pragma inside a function fails the second pass", "#version 150\nvoid main() {\n#pragma x\n}\n", kVertexShader,
       kMinify, "Validated and copied|#version 150\nvoid main() {\n#pragma x\n}\n"},
  });
}

// The game defines macros of its own (ALPHA_CUTOUT, ...) when it loads a
// shader, so a shader whose directives define or test macros is copied.
TEST(ShaderFile, ShadersThatDefineOrTestMacrosAreValidatedAndCopied) {
  // Each source is valid and has a main function once its directives are applied, so the copy
  // comes from the directives and not from an error. In the last one the main function exists only
  // after ENTRY is expanded, and in the one with "#if 0" the import is never expanded.
  const std::vector<std::string> inputs = {
      "#define SCALE 2.0\nvoid main() { float x = SCALE; }",
      "#undef SCALE\nvoid main() {}",
      "#version 150\n#ifdef ALPHA_CUTOUT\nuniform float cutout;\n#endif\nvoid main() {}",
      "#ifndef A\n#endif\nvoid main() {}",
      "#if 0\n#moj_import <fog.glsl>\n#endif\nvoid main() {}",
      "#if defined(A)\n#elif 1\n#else\n#endif\nvoid main() {}",
      "#define ENTRY main\nvoid ENTRY() {}",
  };
  for (const std::string& input : inputs) {
    // Seven inputs under three option sets make 21 checks. The status is the same in all of them:
    // minify and prettify fall back to copying, and keep as is copies anyway.
    for (const ShaderFileOptions& options : {kMinify, kPrettify, kKeepAsIs}) {
      EXPECT_EQ(process(input, kFragmentShader, options), "Validated and copied|" + input);
    }
  }
  // Still validated: the branch taken here must parse and define main.
  EXPECT_EQ(process("#ifdef A\nvoid main() {}\n#endif", kFragmentShader, kMinify), kMissingMain);
  EXPECT_EQ(process("#ifndef A\nvoid main() { x = ; }\n#endif", kVertexShader, kMinify),
            "!ShaderFile|Shader error: Syntax error: line 2, column 19: expected an expression but found ';'");
}

// Runs the rule above on a whole shader from the test data, where the tested macro is also used as
// a value inside the block.
TEST(ShaderFile, CoreShaderWithAlphaCutoutBlockIsCopiedIntact) {
  const std::string input =
      testing::read_text_file(std::filesystem::path(MARROWKIT_SOURCE_DIR) / "src/glsl/tests/data/core/terrain.fsh");
  // Guards the premise of the test: without this block in the data file, the copies below would no
  // longer show what they are meant to. ASSERT_NE ends the test here in that case.
  ASSERT_NE(input.find("#ifdef ALPHA_CUTOUT\n    if (color.a < ALPHA_CUTOUT) {\n        discard;\n    }\n#endif\n"),
            std::string::npos);
  // The expected item holds the complete file, so a change to a single byte, line endings
  // included, fails the comparison.
  for (const ShaderFileOptions& options : {kMinify, kPrettify, kKeepAsIs}) {
    EXPECT_EQ(process(input, kFragmentShader, options), "Validated and copied|" + input);
  }
}

// Covers the ways a segment can end up: printed as a translation unit, printed as statements or as
// an expression, copied because printing could change its meaning where it is included, or
// rejected. No row needs a main function, even with is_top_level_shader set to true.
TEST(ShaderFile, Segments) {
  // An empty segment is a valid, empty unit, so it gives "Minified" with no data and not a copy.
  // Dropping outer parentheses would matter: with a = 1 and b = 2, "2.0 * (a + b)" is 6 but "2.0 *
  // a + b" is 4. The open "if" is copied only under minify, which removes the braces of
  // one-statement blocks; prettify keeps them and can print it. Wrapping moves syntax errors down
  // by one line but leaves the column alone: in "float f( {" the brace is in column 10. Encoding
  // errors are not moved: FF follows the six bytes of "x = 1;" and is at index 6.
  check({
      {"a translation unit", "float f() {\n    return 1.0;\n}\n", kTranslationUnitSegment, kMinify,
       "Minified|float f(){return 1.;}"},
      {"a translation unit, whatever is_top_level_shader says",
       "float f() { return 1.0; }",
       kTranslationUnitSegment,
       {.is_top_level_shader = true},
       "Minified|float f(){return 1.;}"},
      {"empty", "", kTranslationUnitSegment, kMinify, "Minified|"},
      {"a directive", "#version 150\nfloat f() { return 1.0; }", kTranslationUnitSegment, kMinify,
       "Validated and copied|#version 150\nfloat f() { return 1.0; }"},
      {"an import", "#moj_import <fog.glsl>\n", kTranslationUnitSegment, kPrettify,
       "Validated and copied|#moj_import <fog.glsl>\n"},
      {"a statement", "color.rgb = mix(color.rgb, fog, 0.50);\n", kTranslationUnitSegment, kMinify,
       "Minified|color.rgb=mix(color.rgb,fog,.5);"},
      {"a statement, prettified", "if (a) { b = 1; }", kTranslationUnitSegment, kPrettify,
       "Prettified|if (a) {\n    b = 1;\n}"},
      {"statements", "x = 1.0;\n\ny = 2.0;\n", kTranslationUnitSegment, kMinify, "Minified|x=1.;y=2.;"},
      {"statements, prettified", "x = 1.0;\n\ny = 2.0;\n", kTranslationUnitSegment, kPrettify,
       "Prettified|x = 1.0;\ny = 2.0;"},
      {"an expression", "a + b * (2.0 - c) // doubled\n", kTranslationUnitSegment, kMinify, "Minified|a+b*(2.-c)"},
      {"an expression, prettified", "a+b*(2.0-c)", kTranslationUnitSegment, kPrettify, "Prettified|a + b * (2.0 - c)"},
      {"inner parentheses that change nothing", "(a) + f((b))", kTranslationUnitSegment, kMinify, "Minified|a+f(b)"},
      {"needed parentheses", "-(a + b) * c", kTranslationUnitSegment, kMinify, "Minified|-(a+b)*c"},
      // Where it is included, as in "2.0 *" before it, the parentheses
      // count.
      {"outermost parentheses", "(a + b)", kTranslationUnitSegment, kMinify, "Validated and copied|(a + b)"},
      {"parentheses at the left edge", "(a + b) + c", kTranslationUnitSegment, kMinify,
       "Validated and copied|(a + b) + c"},
      {"parentheses at the right edge", "a + (b * c)", kTranslationUnitSegment, kMinify,
       "Validated and copied|a + (b * c)"},
      {"outermost parentheses around needed ones", "((a + b) * c + d)", kTranslationUnitSegment, kPrettify,
       "Validated and copied|((a + b) * c + d)"},
      // An "else" after it would bind to the inner "if" without the braces.
      {"braces around an open if", "if (a) {\n    if (b) x = 1;\n}\n", kTranslationUnitSegment, kMinify,
       "Validated and copied|if (a) {\n    if (b) x = 1;\n}\n"},
      {"braces around an open if, prettified", "if (a) { if (b) x = 1; }", kTranslationUnitSegment, kPrettify,
       "Prettified|if (a) {\n    if (b)\n        x = 1;\n}"},
      {"an if with its else", "if (a) { x = 1; } else { y = 2; }", kTranslationUnitSegment, kMinify,
       "Minified|if(a)x=1;else y=2;"},
      {"the byte order mark goes", kBom + "x = 1.0;", kTranslationUnitSegment, kMinify, "Minified|x=1.;"},
      {"a statement, keep as is", kBom + "x = 1.0;", kTranslationUnitSegment, kKeepAsIs,
       "Validated and copied|" + kBom + "x = 1.0;"},
      {"an expression, keep as is", kBom + "a + b", kTranslationUnitSegment, kKeepAsIs,
       "Validated and copied|" + kBom + "a + b"},
      {"a statement after a directive", "#define V 1.0\nx = V;\n", kTranslationUnitSegment, kMinify,
       "Validated and copied|#define V 1.0\nx = V;\n"},
      {"a statement and an expression", "x = 1.0; y", kTranslationUnitSegment, kMinify,
       "Validated and copied|x = 1.0; y"},
      {"a declaration without its semicolon", "float x", kTranslationUnitSegment, kMinify,
       "Validated and copied|float x"},
      {"text that closes the wrapper", "x = 1.0; }\nvoid g() { y = 2.0;", kTranslationUnitSegment, kMinify,
       "Validated and copied|x = 1.0; }\nvoid g() { y = 2.0;"},
      // Line 2 of the file is line 3 of the wrapped text.
      {"nothing of these", "x = 1;\nfloat f( {\n", kTranslationUnitSegment, kMinify,
       "!ShaderFile|Shader error: Syntax error: line 3, column 10: expected a type but found '{'"},
      {"nothing of these, keep as is", kBom + "x = = 1;\n", kTranslationUnitSegment, kKeepAsIs,
       "!ShaderFile|Shader error: Syntax error: line 2, column 5: expected an expression but found '='"},
      {"not UTF-8", "x = 1;\xFF", kTranslationUnitSegment, kMinify,
       "!ShaderFile|Shader error: Invalid encoding: invalid utf-8 sequence of 1 bytes from index 6"},
  });
}

// The text given to the reader is a valid shader, so the error can come only from the failed read.
TEST(ShaderFile, ReadErrorIsTheOnlyItem) {
  const std::vector<std::string> items = testing::items_of(
      ShaderFile({.reader = testing::failing_reader_of("void main() {}"), .asset_type = kVertexShader}).process());
  // Comparing the whole list also checks that no chunk comes before the error and nothing after
  // it. The system's message is taken from eio_text() so that its wording is not fixed here.
  EXPECT_EQ(items, std::vector<std::string>{"!ShaderFile|I/O error: " + testing::eio_text()});
}

}  // namespace
}  // namespace marrowkit

// Hostile nesting and expansion end in a syntax error, never in a stack
// overflow: every input runs on a thread with the 4 MiB of stack that any
// task may take of a worker's (run this in the sanitizer build too). Trees
// just within the limits parse, print and are destroyed on that stack.
#include "src/glsl/depth_limits.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <map>
#include <string>

#include "src/glsl/parser.h"
#include "src/glsl/preprocessor.h"
#include "src/glsl/printer.h"
#include "src/glsl/tests/glsl_test_support.h"

namespace marrowkit::glsl {
namespace {

// Builds each input by repeating a short piece of GLSL, runs the parse on a thread of limited
// stack and reduces the result to one string to compare: the error, or "parsed". Most cases go
// through outcome; the ones that need another entry point or a file system call
// run_on_worker_stack themselves. The hostile cases use fixed counts, while the trees within the
// limits take theirs from the limit constants and so follow a change to them.
constexpr std::size_t kWorkerStackSize = 4 * 1024 * 1024;

// Returns only once `work` has finished, so `work` may capture the caller's locals by reference.
// ASSERT_EQ needs a void function, which is why results come back through captures; if thread
// setup fails, `work` never runs and the caller's result stays empty.
void run_on_worker_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kWorkerStackSize), 0);
  pthread_t thread;
  auto entry = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work)), 0);
  // Without the join, `work` and the locals it captures could go out of scope while the thread
  // still uses them.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// `times` must not be negative: the cast would turn it into a huge size for reserve.
std::string repeat(std::string_view text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The error of the full parse, or "parsed" (also printed both ways).
std::string outcome(const std::string& text) {
  std::string result;
  run_on_worker_stack([&] {
    // The tree is local to this lambda, so its destruction also runs on the small stack.
    auto parsed = support::parse_shader(text);
    if (!parsed) {
      result = parsed.error().message;
      return;
    }
    // The printed text is dropped; these calls only have to get through the tree on this stack.
    support::print(parsed->unit, kCompactPrinterSettings);
    support::print(parsed->unit, kReadablePrinterSettings);
    result = "parsed";
  });
  return result;
}

// 4 MiB over 20,000 levels leaves about 209 bytes a level, less than a recursive parse function
// usually needs.
constexpr int kHostile = 20'000;

TEST(DepthLimits, DeepSyntaxIsASyntaxError) {
  const std::string nests = "the source nests too deeply";
  EXPECT_EQ(outcome("void f(){x=" + repeat("(", kHostile) + "1" + repeat(")", kHostile) + ";}"), nests);
  EXPECT_EQ(outcome("void f()" + repeat("{", kHostile) + repeat("}", kHostile)), nests);
  // The space keeps two minus signs from being read as one "--" token.
  EXPECT_EQ(outcome("void f(){x=" + repeat("- ", kHostile) + "1;}"), nests);
  EXPECT_EQ(outcome("void f(){" + repeat("if(a)x;else ", kHostile) + "x;}"), nests);
  EXPECT_EQ(outcome("void f(){" + repeat("while(a)", kHostile) + "x;}"), nests);
  EXPECT_EQ(outcome("float a[]=" + repeat("{", kHostile) + "1." + repeat("}", kHostile) + ";"), nests);
  EXPECT_EQ(outcome(repeat("struct A{", kHostile) + "float x;" + repeat("}a;", kHostile) + ";"), nests);
  EXPECT_EQ(outcome("void f(){x=" + repeat("g(", kHostile) + "1" + repeat(")", kHostile) + ";}"), nests);
  EXPECT_EQ(outcome("void f(){x=" + repeat("a[", kHostile) + "1" + repeat("]", kHostile) + ";}"), nests);
  EXPECT_EQ(outcome("void f(){x=" + repeat("a?", kHostile) + "1" + repeat(":b", kHostile) + ";}"), nests);
  // Assignment groups to the right, a=(a=1), so it nests in the source as parentheses do.
  EXPECT_EQ(outcome("void f(){x=" + repeat("a=", kHostile) + "1;}"), nests);

  // These chains look flat, but each step wraps the tree so far: a+a+a is (a+a)+a, one level
  // deeper per operator.
  const std::string deep = "the expression nests too deeply";
  EXPECT_EQ(outcome("void f(){x=a" + repeat("+a", kHostile) + ";}"), deep);
  EXPECT_EQ(outcome("void f(){x=a" + repeat(".x", kHostile) + ";}"), deep);
  EXPECT_EQ(outcome("void f(){x=a" + repeat("[0]", kHostile) + ";}"), deep);
  EXPECT_EQ(outcome("void f(){x=a" + repeat(",a", kHostile) + ";}"), deep);
  EXPECT_EQ(outcome("void f(){x=a" + repeat("++", kHostile) + ";}"), deep);

  run_on_worker_stack([] {
    auto plain = parse_without_preprocessing("void f(){x=" + repeat("(", kHostile) + "1" + repeat(")", kHostile) + ";}",
                                             ParseOptions{});
    ASSERT_FALSE(plain.has_value());
    EXPECT_EQ(plain.error().message, "the source nests too deeply");
  });
}

TEST(DepthLimits, HostileMacrosAndConditionsAreASyntaxError) {
  EXPECT_EQ(outcome("#define f(x) x\nint y=" + repeat("f(", 1'000) + "1" + repeat(")", 1'000) + ";"),
            "macro expansion nested too deeply");
  std::string chain;
  // m1000 expands to "m999 x" and so on down to m0, which is no macro.
  for (int i = 1; i <= 1'000; ++i) chain += "#define m" + std::to_string(i) + " m" + std::to_string(i - 1) + " x\n";
  EXPECT_EQ(outcome(chain + "int y = m1000;"), "macro expansion nested too deeply");
  std::string doubling = "#define a0 x x\n";
  // Each macro doubles the one before: a40 would give 2^41 tokens from only 41 nested macros, so
  // size has to stop it, not depth.
  for (int i = 1; i <= 40; ++i) {
    doubling += "#define a" + std::to_string(i) + " a" + std::to_string(i - 1) + " a" + std::to_string(i - 1) + "\n";
  }
  EXPECT_EQ(outcome(doubling + "int y = a40;"), "macro expansion is too large");
  EXPECT_EQ(outcome("#if " + repeat("(", kHostile) + "1" + repeat(")", kHostile) + "\n#endif"),
            "preprocessor expression nested too deeply");
  EXPECT_EQ(outcome("#if " + repeat("- ", kHostile) + "1\n#endif"), "preprocessor expression nested too deeply");
  // Conditional blocks are counted, not recursed into: any depth is fine.
  EXPECT_EQ(outcome(repeat("#if 1\n", kHostile) + "int a;\n" + repeat("#endif\n", kHostile)), "parsed");
}

// A file that includes itself.
class SelfIncludingFileSystem : public FileSystem {
 public:
  std::expected<std::string, std::string> canonicalize(std::string_view path) override {
    return std::string(path);
  }
  bool exists(std::string_view) override {
    return true;
  }
  std::expected<std::string, std::string> read(std::string_view) override {
    // Any path yields the same import line, so including never ends by itself.
    return "#moj_import \"self.glsl\"\n";
  }
};

TEST(DepthLimits, EndlessIncludingIsASyntaxError) {
  std::string result;
  run_on_worker_stack([&] {
    SelfIncludingFileSystem file_system;
    auto parsed = preprocess_and_parse("#moj_import \"self.glsl\"", file_system, {}, ParseOptions{});
    // Uses text(), not message, to check the path and position too; column 2 is the directive's
    // name after the "#".
    result = parsed ? "parsed" : parsed.error().text();
  });
  EXPECT_EQ(result, "self.glsl, line 1, column 2: #moj_import nests too deeply");
}

TEST(DepthLimits, TreesWithinTheLimitsParsePrintAndGo) {
  // Each block level counts twice (the statement and its braces).
  const int blocks = kMaxNestingDepth / 2 - 2;
  EXPECT_EQ(outcome("void f()" + repeat("{", blocks) + "x=1;" + repeat("}", blocks)), "parsed");
  EXPECT_EQ(outcome("void f(){x=a" + repeat("+a", kMaxExpressionDepth - 2) + ";}"), "parsed");
  // Each parenthesis counts twice (the expression inside and its operand).
  const int parentheses = kMaxNestingDepth / 2 - 4;
  EXPECT_EQ(outcome("void f(){x=" + repeat("(", parentheses) + "1" + repeat(")", parentheses) + ";}"), "parsed");
  // Each else branch counts once, so the limit is not halved here.
  EXPECT_EQ(outcome("void f(){" + repeat("if(a)x;else ", kMaxNestingDepth - 4) + "x;}"), "parsed");
}

}  // namespace
}  // namespace marrowkit::glsl

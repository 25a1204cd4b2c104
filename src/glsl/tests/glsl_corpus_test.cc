// Shaders through the facility and back, checked by glslangValidator: the
// committed look-alikes of a game's core shaders (with `#moj_import`,
// uniform blocks and #ifdef blocks) always, and a directory of real shaders
// named by MARROWKIT_SHADER_CORPUS (skipped without it; scripts/
// fetch-test-data shaders fetches some). For each shader and each preset:
// - the printed text reprints to itself;
// - glslangValidator accepts it exactly when it accepts the input, with
//   imports inlined into both;
// - when it does, the two intermediate trees match once positions are
//   stripped (and a one-statement "Sequence" is read as its statement, as
//   the compact preset drops such braces).
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "src/glsl/tests/glsl_test_support.h"
#include "src/glsl/tests/glslang_check.h"
#include "testing/corpus_files.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace marrowkit::glsl {
namespace {

namespace fs = std::filesystem;
using support::inline_imports;
using support::stage_of;
using support::validate;
using support::Validation;

struct Figures {
  int files = 0;
  int parsed = 0;
  int accepted_before = 0;
  int accepted_after = 0;
  std::uintmax_t bytes_in = 0;
  std::uintmax_t bytes_compact = 0;
};

void check_shader(const fs::path& path, const std::string& stage, const fs::path& include_root, Figures& figures) {
  SCOPED_TRACE(path.string());
  std::string text = testing::read_text_file(path);
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  ++figures.files;
  const testing::TempDir dir;
  const Validation input = validate(dir, "input", stage, inline_imports(text, path.parent_path(), include_root));
  figures.accepted_before += input.accepted ? 1 : 0;

  auto parsed = support::parse_shader(text);
  if (!parsed) {
    EXPECT_FALSE(input.accepted) << "glslang accepts what we reject: " << parsed.error().text();
    return;
  }
  ++figures.parsed;
  figures.bytes_in += text.size();
  for (const PrinterSettings* settings : {&kCompactPrinterSettings, &kReadablePrinterSettings}) {
    const bool compact = settings == &kCompactPrinterSettings;
    SCOPED_TRACE(compact ? "compact" : "readable");
    const std::string printed = support::reprint(text, *settings);
    EXPECT_EQ(support::reprint(printed, *settings), printed);
    const Validation output = validate(dir, compact ? "compact" : "readable", stage,
                                       inline_imports(printed, path.parent_path(), include_root));
    EXPECT_EQ(output.accepted, input.accepted) << "input:\n" << input.log << "output:\n" << output.log << printed;
    if (input.accepted && output.accepted) {
      EXPECT_EQ(output.tree, input.tree) << printed;
    }
    if (compact) {
      figures.accepted_after += output.accepted ? 1 : 0;
      figures.bytes_compact += printed.size();
    }
  }
}

Figures check_directory(const fs::path& root, const fs::path& include_root) {
  Figures figures;
  const std::vector<fs::path> files =
      testing::corpus_files(root, [](const fs::path& path) { return stage_of(path).has_value(); });
  for (const fs::path& file : files) check_shader(file, *stage_of(file), include_root, figures);
  std::cout << root.string() << ": " << figures.files << " shaders, " << figures.parsed << " parsed; glslang accepts "
            << figures.accepted_before << " before and " << figures.accepted_after << " after minifying; "
            << "the parsed ones: " << figures.bytes_in << " bytes in, " << figures.bytes_compact << " minified\n";
  return figures;
}

TEST(GlslCorpus, CoreShaderLookAlikesMatchTheirInputUnderGlslang) {
  ASSERT_TRUE(support::have_glslang()) << "glslangValidator is missing: run scripts/install-deps";
  const fs::path root = fs::path(MARROWKIT_TEST_DATA_DIR) / "tests" / "data" / "core";
  const Figures figures = check_directory(root, root / "include");
  EXPECT_GT(figures.files, 0);
  EXPECT_EQ(figures.accepted_before, figures.files);
}

TEST(GlslCorpus, RealShadersMatchTheirInputUnderGlslang) {
  const auto root = testing::corpus_root("MARROWKIT_SHADER_CORPUS");
  if (!root) GTEST_SKIP() << root.error();
  ASSERT_TRUE(support::have_glslang()) << "glslangValidator is missing: run scripts/install-deps";
  const Figures figures = check_directory(*root, *root);
  EXPECT_GT(figures.files, 0);
}

}  // namespace
}  // namespace marrowkit::glsl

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

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "src/glsl/tests/glsl_test_support.h"
#include "testing/command.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace marrowkit::glsl {
namespace {

namespace fs = std::filesystem;

// glslangValidator's name for the stage of a shader file, if it is one.
std::optional<std::string> stage_of(const fs::path& path) {
  const std::string extension = path.extension().string();
  if (extension == ".vert" || extension == ".vsh") return "vert";
  if (extension == ".frag" || extension == ".fsh") return "frag";
  if (extension == ".geom" || extension == ".gsh") return "geom";
  if (extension == ".glsl") {
    const std::string name = path.stem().string();
    if (name.find("vertex") != std::string::npos) return "vert";
    if (name.find("fragment") != std::string::npos) return "frag";
  }
  return std::nullopt;
}

// `text` with every `#moj_import` line replaced by the file it names: <PATH>
// below `include_root`, "PATH" beside the including file in `directory`.
std::string inline_imports(const std::string& text, const fs::path& directory, const fs::path& include_root,
                           int depth = 0) {
  static const std::regex kImport(R"(^\s*#\s*moj_import\s*([<"])([^>"]*)[>"].*$)");
  std::istringstream lines(text);
  std::string out;
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (depth < 8 && std::regex_match(line, match, kImport)) {
      const fs::path target = (match[1] == "<" ? include_root : directory) / match[2].str();
      out += inline_imports(testing::read_text_file(target), target.parent_path(), include_root, depth + 1);
    } else {
      out += line;
    }
    out += '\n';
  }
  return out;
}

// A tree dump as (depth, text) lines, positions stripped; a "Sequence" with
// one child is replaced by that child when `collapse` is set.
struct DumpNode {
  std::string text;
  std::vector<DumpNode> children;
};

void render(const DumpNode& node, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(2 * depth), ' ');
  out += node.text + "\n";
  for (const DumpNode& child : node.children) render(child, depth + 1, out);
}

DumpNode collapsed(DumpNode node) {
  for (DumpNode& child : node.children) child = collapsed(std::move(child));
  if (node.text == "Sequence" && node.children.size() == 1) return std::move(node.children[0]);
  return node;
}

std::string normalized_tree(const std::string& dump) {
  static const std::regex kPosition(R"(^[0-9]+:([0-9]+|\? ))");
  std::istringstream lines(dump);
  std::string line;
  std::getline(lines, line);  // the file name
  DumpNode root;
  std::vector<DumpNode*> path = {&root};
  std::string header;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!std::regex_search(line, match, kPosition)) {
      if (!line.starts_with("WARNING:")) header += line + "\n";
      continue;
    }
    const std::string rest = match.suffix();
    const std::size_t indent = rest.find_first_not_of(' ');
    const std::size_t depth = indent == std::string::npos ? 0 : indent / 2;
    path.resize(std::min(path.size(), depth + 1));
    DumpNode* parent = path.back();
    parent->children.push_back(DumpNode{rest.substr(std::min(rest.size(), indent)), {}});
    path.push_back(&parent->children.back());
  }
  std::string out = header;
  for (const DumpNode& node : root.children) render(collapsed(node), 0, out);
  return out;
}

struct Validation {
  bool accepted = false;
  std::string tree;
  std::string log;
};

Validation validate(const testing::TempDir& dir, const std::string& name, const std::string& stage,
                    const std::string& source) {
  const fs::path file = dir.write(name + "." + stage, source);
  const testing::CommandResult result =
      testing::run_command("glslangValidator -d -i -S " + stage + " " + testing::shell_quote(file.string()) + " 2>&1");
  Validation validation{result.exit_status == 0, "", result.output};
  if (validation.accepted) validation.tree = normalized_tree(result.output);
  return validation;
}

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
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && stage_of(entry.path()).has_value()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) check_shader(file, *stage_of(file), include_root, figures);
  std::cout << root.string() << ": " << figures.files << " shaders, " << figures.parsed << " parsed; glslang accepts "
            << figures.accepted_before << " before and " << figures.accepted_after << " after minifying; "
            << "the parsed ones: " << figures.bytes_in << " bytes in, " << figures.bytes_compact << " minified\n";
  return figures;
}

bool have_glslang() {
  return testing::run_command("glslangValidator --version >/dev/null 2>&1").exit_status == 0;
}

TEST(GlslCorpus, CoreShaderLookAlikesMatchTheirInputUnderGlslang) {
  ASSERT_TRUE(have_glslang()) << "glslangValidator is missing: run scripts/install-deps";
  const fs::path root = fs::path(MARROWKIT_TEST_DATA_DIR) / "tests" / "data" / "core";
  const Figures figures = check_directory(root, root / "include");
  EXPECT_GT(figures.files, 0);
  EXPECT_EQ(figures.accepted_before, figures.files);
}

TEST(GlslCorpus, RealShadersMatchTheirInputUnderGlslang) {
  const char* root = std::getenv("MARROWKIT_SHADER_CORPUS");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "MARROWKIT_SHADER_CORPUS is not set";
  ASSERT_TRUE(have_glslang()) << "glslangValidator is missing: run scripts/install-deps";
  const Figures figures = check_directory(root, root);
  EXPECT_GT(figures.files, 0);
}

}  // namespace
}  // namespace marrowkit::glsl

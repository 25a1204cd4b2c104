// The shader kind over whole directories of shaders, checked by
// glslangValidator: the committed look-alikes of a game's core shaders
// always, and a directory of real shaders named by MARROWKIT_SHADER_CORPUS
// (skipped without it; scripts/fetch-test-data shaders fetches some).
//
// Every file goes through the kind under the asset type its extension
// gives it in a pack (.vsh and .vert vertex shaders, .fsh and .frag
// fragment shaders, .glsl include segments), once per strategy, into a
// mirror of the directory. Each shader stage is then validated with its
// imports inlined, from the originals and from the mirror: the output must
// be accepted whenever the input is, with the same intermediate tree, and
// minifying must make the whole smaller.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/glsl/tests/glslang_check.h"
#include "src/pack_file/shader_file/shader_file.h"
#include "testing/corpus_files.h"
#include "testing/files.h"
#include "testing/pack_file_streams.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

namespace fs = std::filesystem;
using glsl::support::inline_imports;
using glsl::support::stage_of;
using glsl::support::validate;
using glsl::support::Validation;
using Strategy = ShaderSourceTransformationStrategy;

std::optional<AssetType> asset_type_of(const fs::path& path) {
  const std::string extension = path.extension().string();
  if (extension == ".vsh" || extension == ".vert") return AssetType::kVertexShader;
  if (extension == ".fsh" || extension == ".frag") return AssetType::kFragmentShader;
  if (extension == ".glsl") return AssetType::kTranslationUnitSegment;
  return std::nullopt;
}

std::string without_byte_order_mark(std::string text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

struct Figures {
  int files = 0;
  int stages = 0;
  int accepted_before = 0;
  int accepted_after = 0;
  std::map<std::string, int> statuses;
  std::uintmax_t bytes_in = 0;
  std::uintmax_t bytes_out = 0;
  // Of the files that failed, and so were kept as they are.
  std::uintmax_t bytes_failed = 0;
};

// The stage files' validations of the originals, computed once.
std::map<fs::path, Validation> validate_inputs(const std::vector<fs::path>& files, const fs::path& root,
                                               const fs::path& include_root) {
  std::map<fs::path, Validation> inputs;
  const testing::TempDir dir;
  for (const fs::path& file : files) {
    const auto stage = stage_of(file);
    if (!stage) continue;
    const std::string text = without_byte_order_mark(testing::read_text_file(root / file));
    inputs[file] = validate(dir, "input", *stage, inline_imports(text, (root / file).parent_path(), include_root));
  }
  return inputs;
}

Figures check_strategy(Strategy strategy, const std::vector<fs::path>& files, const fs::path& root,
                       const fs::path& include_root, const std::map<fs::path, Validation>& inputs) {
  Figures figures;
  const testing::TempDir mirror;
  for (const fs::path& file : files) {
    const std::string input = testing::read_text_file(root / file);
    const std::vector<std::string> items =
        testing::items_of(ShaderFile({.reader = testing::reader_of(input),
                                      .size_hint = input.size(),
                                      .asset_type = *asset_type_of(file),
                                      .options = {.shader_source_transformation_strategy = strategy,
                                                  .is_top_level_shader = std::nullopt}})
                              .process());
    ++figures.files;
    figures.bytes_in += input.size();
    const std::string& item = items.at(0);
    const std::size_t bar = item.find('|');
    if (item.starts_with('!')) {
      ++figures.statuses["failed"];
      // Failed files count as copied, so that what includes them still
      // finds them.
      mirror.write(file, input);
      figures.bytes_out += input.size();
      figures.bytes_failed += input.size();
      const auto input_validation = inputs.find(file);
      if (input_validation != inputs.end()) {
        EXPECT_FALSE(input_validation->second.accepted) << file << ": glslang accepts what we reject: " << item;
      }
      continue;
    }
    const std::string output = item.substr(bar + 1);
    ++figures.statuses[item.substr(0, bar)];
    mirror.write(file, output);
    figures.bytes_out += output.size();
  }

  const testing::TempDir dir;
  const fs::path mirrored_include_root = mirror.path() / fs::relative(include_root, root);
  for (const auto& [file, input] : inputs) {
    SCOPED_TRACE(file.string());
    ++figures.stages;
    figures.accepted_before += input.accepted ? 1 : 0;
    const fs::path output_path = mirror.path() / file;
    const std::string text = without_byte_order_mark(testing::read_text_file(output_path));
    const Validation output = validate(dir, "output", *stage_of(file),
                                       inline_imports(text, output_path.parent_path(), mirrored_include_root));
    figures.accepted_after += output.accepted ? 1 : 0;
    if (input.accepted) {
      EXPECT_TRUE(output.accepted) << "input:\n" << input.log << "output:\n" << output.log << text;
      EXPECT_EQ(output.tree, input.tree) << text;
    }
  }
  return figures;
}

void check_directory(const fs::path& root, const fs::path& include_root) {
  std::vector<fs::path> files =
      testing::corpus_files(root, [](const fs::path& path) { return asset_type_of(path).has_value(); });
  for (fs::path& file : files) file = fs::relative(file, root);
  ASSERT_FALSE(files.empty());
  const auto inputs = validate_inputs(files, root, include_root);
  for (const auto& [strategy, name] :
       {std::pair{Strategy::kMinify, "minify"}, std::pair{Strategy::kPrettify, "prettify"},
        std::pair{Strategy::kKeepAsIs, "keep_as_is"}}) {
    SCOPED_TRACE(name);
    const Figures figures = check_strategy(strategy, files, root, include_root, inputs);
    std::cout << root.string() << ", " << name << ": " << figures.files << " files (" << figures.stages
              << " shader stages, glslang accepts " << figures.accepted_before << " before and "
              << figures.accepted_after << " after);";
    for (const auto& [status, count] : figures.statuses) std::cout << " " << status << " " << count << ";";
    std::cout << " " << figures.bytes_in << " bytes in, " << figures.bytes_out << " out; without the failed ones "
              << figures.bytes_in - figures.bytes_failed << " in, " << figures.bytes_out - figures.bytes_failed
              << " out\n";
    if (strategy == Strategy::kMinify) {
      EXPECT_LT(figures.bytes_out, figures.bytes_in);
    }
    if (strategy == Strategy::kKeepAsIs) {
      EXPECT_EQ(figures.bytes_out, figures.bytes_in);
    }
  }
}

TEST(ShaderCorpus, CoreShaderLookAlikes) {
  ASSERT_TRUE(glsl::support::have_glslang()) << "glslangValidator is missing: run scripts/install-deps";
  const fs::path root = fs::path(MARROWKIT_SOURCE_DIR) / "src/glsl/tests/data/core";
  check_directory(root, root / "include");
}

TEST(ShaderCorpus, RealShaders) {
  const auto root = testing::corpus_root("MARROWKIT_SHADER_CORPUS");
  if (!root) GTEST_SKIP() << root.error();
  ASSERT_TRUE(glsl::support::have_glslang()) << "glslangValidator is missing: run scripts/install-deps";
  check_directory(*root, *root);
}

}  // namespace
}  // namespace marrowkit

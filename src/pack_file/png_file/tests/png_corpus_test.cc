// Every PNG below the folder named by MARROWKIT_TEXTURE_CORPUS (skipped
// without it; MARROWKIT_TEXTURE_CORPUS=$(scripts/fetch-test-data
// textures)/deb for the packages that script fetches), processed as a
// texture with the default options. A texture libspng reads must not fail;
// what is stored must decode to the input's pixels where the status says
// nothing visible changed (alpha everywhere, colour where alpha is not 0),
// be the stripped input when barely optimized, keep the size when
// quantized, and be one colour when downsized. Prints the sizes and the
// statuses. With lossless options, every texture the game reads must show
// the game exactly the input's pixels, gAMA chunk or not; prints how many
// were checked and how many had one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "src/pack_file/png_file/image_processor.h"
#include "src/pack_file/png_file/strip_and_validate.h"
#include "src/pack_file/png_file/tests/png_fixtures.h"
#include "testing/corpus_files.h"
#include "testing/files.h"

namespace marrowkit {
namespace {

// Why the stored bytes do not match their status, or "".
std::string mismatch(const testing::ReadPng& input, const ProcessedPng& result, const testing::Bytes& stripped) {
  if (result.status.starts_with("Barely optimized")) return result.data == stripped ? "" : "not the stripped input";
  const testing::ReadPng output = testing::read_png(result.data);
  if (!output.error.empty()) return "output does not decode: " + output.error;
  if (result.status.starts_with("Downsized")) {
    for (std::size_t at = 4; at < output.rgba.size(); at += 4) {
      if (!std::equal(&output.rgba[at], &output.rgba[at + 4], &input.rgba[0])) return "not one colour";
    }
    return "";
  }
  if (output.width != input.width || output.height != input.height) return "size changed";
  if (result.status.ends_with("color quantization")) return "";
  for (std::size_t at = 0; at < input.rgba.size(); at += 4) {
    const bool visible = input.rgba[at + 3] != 0;
    if (output.rgba[at + 3] != input.rgba[at + 3] ||
        (visible && !std::equal(&output.rgba[at], &output.rgba[at + 3], &input.rgba[at]))) {
      return "pixel " + std::to_string(at / 4) + " differs";
    }
  }
  return "";
}

TEST(PngCorpus, RealTexturesKeepWhatTheirStatusPromises) {
  const auto root = testing::corpus_root("MARROWKIT_TEXTURE_CORPUS");
  if (!root) GTEST_SKIP() << root.error();
  const std::vector<std::filesystem::path> files = testing::corpus_files(*root, {".png"});
  ASSERT_FALSE(files.empty());

  std::mutex mutex;
  std::uintmax_t input_bytes = 0;
  std::uintmax_t output_bytes = 0;
  std::map<std::string, std::size_t> statuses;
  std::vector<std::string> failures;
  const auto check = [&](std::size_t i) {
    const testing::Bytes bytes = testing::read_file(files[i]);
    const testing::ReadPng input = testing::read_png(bytes);
    if (!input.error.empty()) return;  // not a PNG libspng reads
    const auto result = process_png_image(bytes, AssetType::kGenericTexture, {});
    std::string failure;
    std::string status;
    if (!result) {
      failure = result.error().text();
    } else {
      failure = mismatch(input, *result, *strip_and_validate_png(bytes, 8192));
      status = result->status.ends_with("color quantization") ? "Optimized with color quantization" : result->status;
    }
    const std::lock_guard lock(mutex);
    if (!failure.empty()) failures.push_back(files[i].string() + ": " + failure);
    if (!result) return;
    ++statuses[status];
    input_bytes += bytes.size();
    output_bytes += result->data.size();
  };
  testing::parallel_for_each_index(files.size(), std::thread::hardware_concurrency(), check);

  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  std::cout << input_bytes << " bytes in, " << output_bytes << " bytes out\n";
  for (const auto& [status, count] : statuses) std::cout << count << " " << status << "\n";
}

TEST(PngCorpus, LosslessOptionsKeepEveryPixelTheGameShows) {
  const auto root = testing::corpus_root("MARROWKIT_TEXTURE_CORPUS");
  if (!root) GTEST_SKIP() << root.error();
  const std::vector<std::filesystem::path> files = testing::corpus_files(*root, {".png"});
  ASSERT_FALSE(files.empty());
  const PngFileOptions lossless = {
      .color_quantization_target = ColorQuantizationTarget::kNone,
      .skip_alpha_optimizations = true,
      .downsize_if_single_color = false,
  };

  std::mutex mutex;
  std::size_t checked = 0;
  std::size_t with_gamma = 0;
  std::vector<std::string> failures;
  const auto check = [&](std::size_t i) {
    const testing::Bytes bytes = testing::read_file(files[i]);
    const testing::Bytes shown = testing::game_pixels(bytes);
    if (shown.empty() || !testing::read_png(bytes).error.empty()) return;  // not a texture both decoders read
    const auto result = process_png_image(bytes, AssetType::kGenericTexture, lossless);
    std::string failure;
    if (!result) {
      failure = result.error().text();
    } else if (testing::game_pixels(result->data) != shown) {
      failure = "the game's pixels changed (" + result->status + ")";
    }
    const bool gamma = std::ranges::count(testing::read_png(bytes).chunk_types, "gAMA") != 0;
    const std::lock_guard lock(mutex);
    ++checked;
    if (gamma) ++with_gamma;
    if (!failure.empty()) failures.push_back(files[i].string() + ": " + failure);
  };
  testing::parallel_for_each_index(files.size(), std::thread::hardware_concurrency(), check);

  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  std::cout << checked << " textures checked, " << with_gamma << " with a gAMA chunk\n";
}

}  // namespace
}  // namespace marrowkit

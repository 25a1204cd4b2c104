// Every PNG below the folder named by MARROWKIT_TEXTURE_CORPUS (skipped
// without it; MARROWKIT_TEXTURE_CORPUS=$(scripts/fetch-test-data
// textures)/deb for the packages that script fetches): decoded to
// RGBA with libspng as the PNG kind decodes textures, optimized with the
// kind's options, and decoded again. Alpha must be identical everywhere
// and colour wherever alpha is not 0. Prints the total sizes.
#include <gtest/gtest.h>
#include <spng.h>

#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "png_optimizer/ferncrest.h"
#include "png_optimizer/tests/png_fixtures.h"
#include "testing/corpus_files.h"
#include "testing/files.h"

namespace ferncrest {
namespace {

// The texture options of the PNG kind: Zopfli for small images, its
// iteration count falling with the pixel count (15 up to about 200 x 200),
// libdeflate 12 from about 255 x 255.
OptimizationOptions texture_options(std::uint32_t width, std::uint32_t height) {
  OptimizationOptions options;
  options.time_limit = TimeLimit::of_seconds(600);
  options.scale_16_bit = true;
  const std::uint64_t pixels = std::uint64_t{width} * height;
  options.deflater_choice = pixels < 200 * 200   ? DeflaterChoice::zopfli(15)
                            : pixels < 255 * 255 ? DeflaterChoice::zopfli(3)
                                                 : DeflaterChoice::libdeflate(12);
  return options;
}

TEST(TextureCorpus, OptimizedTexturesShowTheSamePixels) {
  const auto root = marrowkit::testing::corpus_root("MARROWKIT_TEXTURE_CORPUS");
  if (!root) GTEST_SKIP() << root.error();
  const std::vector<std::filesystem::path> files = marrowkit::testing::corpus_files(*root, {".png"});
  ASSERT_FALSE(files.empty());

  std::mutex mutex;
  std::uintmax_t input_bytes = 0;
  std::uintmax_t output_bytes = 0;
  std::uintmax_t kept_bytes = 0;
  std::size_t optimized = 0;
  std::size_t larger = 0;
  std::vector<std::string> failures;
  const auto check = [&](std::size_t i) {
    const auto bytes = marrowkit::testing::read_file(files[i]);
    const auto decoded = testing::decode_png(bytes, SPNG_FMT_RGBA8);
    if (!decoded) return;  // not a PNG libspng reads: the kind rejects it too
    auto input = RawImageInput::create(decoded->width, decoded->height, Rgba{}, decoded->pixels);
    const auto png = input->optimize_to_png(texture_options(decoded->width, decoded->height));
    std::string failure;
    if (!png) {
      failure = png.error().text();
    } else if (const auto back = testing::decode_png(*png, SPNG_FMT_RGBA8); !back) {
      failure = "output does not decode: " + back.error();
    } else {
      for (std::size_t at = 0; at < decoded->pixels.size(); at += 4) {
        const bool alpha_equal = back->pixels[at + 3] == decoded->pixels[at + 3];
        const bool visible = decoded->pixels[at + 3] != 0;
        if (!alpha_equal || (visible && !std::equal(&back->pixels[at], &back->pixels[at + 3], &decoded->pixels[at]))) {
          failure = "pixel " + std::to_string(at / 4) + " differs";
          break;
        }
      }
    }
    const std::lock_guard lock(mutex);
    if (!failure.empty()) failures.push_back(files[i].string() + ": " + failure);
    const std::size_t output = png ? png->size() : bytes.size();
    input_bytes += bytes.size();
    output_bytes += output;
    kept_bytes += std::min(output, bytes.size());
    larger += output > bytes.size() ? 1u : 0u;
    ++optimized;
  };
  marrowkit::testing::parallel_for_each_index(files.size(), std::min(8u, std::thread::hardware_concurrency()), check);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  std::cout << optimized << " textures, " << input_bytes << " bytes in, " << output_bytes << " bytes out; " << larger
            << " came out larger, so keeping the smaller of each gives " << kept_bytes << " bytes ("
            << 100.0 * static_cast<double>(input_bytes - kept_bytes) / static_cast<double>(input_bytes)
            << "% smaller)\n";
}

}  // namespace
}  // namespace ferncrest

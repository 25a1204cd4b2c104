// Row filtering and zlib compression per megapixel, on a texture-like
// 8-bit RGBA image (gradients, flat runs, noise and transparent areas):
// every filter strategy, libdeflate at the evaluation and final levels,
// and Zopfli at 1 and 15 iterations on a smaller image. Then libdeflate
// at the evaluation level on textures of 16 x 16 to 1024 x 1024, as the
// candidate evaluator calls it: without a limit, and under a limit of
// the stream's own size (a later candidate against the best so far).
// Then the whole entry, optimize_to_png, on textures of 16 x 16 to
// 256 x 256 with the options of the PNG kind (Zopfli 15 up to 199 x 199,
// libdeflate 12 at 256 x 256).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "png_optimizer/ferncrest.h"
#include "png_optimizer/image_data.h"
#include "png_optimizer/src/deflate/deflater.h"
#include "png_optimizer/src/filters.h"
#include "png_optimizer/src/optimize_image_data.h"

namespace ferncrest {
namespace {

// Builds the same pixels on each run thanks to the fixed seed, so timings and sizes can be
// compared. Tiles of 16 x 16 pixels cycle through four kinds along both axes: kind 0 is flat, the
// others are gradients, and kind 3 is mostly transparent.
SharedImage texture(std::uint32_t width, std::uint32_t height) {
  std::mt19937 random(42);
  std::vector<std::uint8_t> data;
  data.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t tile = (x / 16 + y / 16) % 4;
      // Every seventh diagonal of a kind 3 tile stays opaque: in row 0, x = 48 is clear and x = 49
      // is not. Clear pixels keep their varied colours under alpha 0.
      const bool clear = tile == 3 && (x + y) % 7 != 0;
      const auto noise = static_cast<std::uint8_t>(random() % 8);
      // The gradient wraps at 256: x = 400, y = 0 gives 300, stored as 44.
      const auto base = static_cast<std::uint8_t>(tile == 0 ? 90 : (x * 3 + y * 2) / 4);
      data.insert(data.end(), {static_cast<std::uint8_t>(base + noise), static_cast<std::uint8_t>(base / 2 + noise),
                               static_cast<std::uint8_t>(200 - base / 3), static_cast<std::uint8_t>(clear ? 0 : 255)});
    }
  }
  return make_image(Rgba{}, width, height, InterlaceMode::kNonInterlaced, BitDepth::kEight, std::move(data));
}

void count_pixels(benchmark::State& state, const ImageData& image) {
  // Converting the width first makes the product a double, so it cannot overflow 32 bits.
  const double pixels = static_cast<double>(image.width) * image.height;
  // Takes the pixels of one iteration; the library scales by the iteration count and divides by
  // time. A 1024 x 1024 image at 10 ms per iteration shows about 105.
  state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Filter(benchmark::State& state) {
  // Static, because the library calls this function repeatedly, for each argument pair and while
  // it settles the iteration count.
  static const SharedImage image = texture(1024, 1024);
  // The argument is cast straight to the enum, so the numbers registered below must match
  // FilterStrategy's values.
  const auto strategy = static_cast<FilterStrategy>(state.range(0));
  state.SetLabel(std::string(display_text(strategy)));
  for (auto _ : state) benchmark::DoNotOptimize(apply_filter_strategy(*image, strategy, state.range(1) != 0));
  count_pixels(state, *image);
}
BENCHMARK(BM_Filter)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1}})
    ->ArgNames({"strategy", "rewrite"})
    ->Unit(benchmark::kMillisecond);

void BM_Compress(benchmark::State& state) {
  const bool zopfli = state.range(0) == 1;
  static const SharedImage large = texture(1024, 1024);
  static const SharedImage small = texture(256, 256);
  // Switching images changes the pixel count, so compare the two compressors by MP/s and not by
  // time per iteration.
  const SharedImage& image = zopfli ? small : large;
  // Filtered once outside the timed loop, which leaves compression alone in the measurement.
  const std::vector<std::uint8_t> filtered = apply_filter_strategy(*image, FilterStrategy::kBigrams, true);
  // Means iterations for Zopfli and the compression level for libdeflate.
  const auto value = static_cast<std::uint8_t>(state.range(1));
  const DeflaterChoice choice = zopfli ? DeflaterChoice::zopfli(value) : DeflaterChoice::libdeflate(value);
  std::size_t size = 0;
  for (auto _ : state) size = compress_zlib(choice, filtered, std::nullopt)->size();
  state.SetLabel((zopfli ? "zopfli " : "libdeflate ") + std::to_string(value) + ": " + std::to_string(filtered.size()) +
                 " -> " + std::to_string(size) + " bytes");
  count_pixels(state, *image);
}
BENCHMARK(BM_Compress)
    ->Args({0, 1})
    ->Args({0, 5})
    ->Args({0, 12})
    ->Args({1, 1})
    ->Args({1, 15})
    ->ArgNames({"zopfli", "level"})
    ->Unit(benchmark::kMillisecond);

void BM_CompressEvaluation(benchmark::State& state) {
  const SharedImage image =
      texture(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(0)));
  const std::vector<std::uint8_t> filtered = apply_filter_strategy(*image, FilterStrategy::kBigrams, true);
  const std::size_t unlimited = compress_with_libdeflate(filtered, kEvaluationLevel, std::nullopt)->size();
  const SizeLimit limit = state.range(1) != 0 ? SizeLimit(unlimited) : std::nullopt;
  for (auto _ : state) benchmark::DoNotOptimize(compress_with_libdeflate(filtered, kEvaluationLevel, limit));
  state.SetLabel(std::to_string(filtered.size()) + " -> " + std::to_string(unlimited) + " bytes");
  count_pixels(state, *image);
}
BENCHMARK(BM_CompressEvaluation)
    ->ArgsProduct({{16, 64, 256, 1024}, {0, 1}})
    ->ArgNames({"size", "limited"})
    ->Unit(benchmark::kMicrosecond);

void BM_OptimizeToPng(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const SharedImage image = texture(size, size);
  const auto input = RawImageInput::create(size, size, Rgba{}, image->data);
  OptimizationOptions options;
  options.time_limit = TimeLimit::of_seconds(600);
  options.scale_16_bit = true;
  // Of the registered sizes, 16, 64 and 128 take Zopfli and 256 takes libdeflate, so the timings
  // do not form one curve.
  options.deflater_choice = size < 200 ? DeflaterChoice::zopfli(15) : DeflaterChoice::libdeflate(12);
  std::size_t out = 0;
  for (auto _ : state) out = input->optimize_to_png(options)->size();
  state.SetLabel(std::to_string(image->data.size()) + " RGBA bytes -> " + std::to_string(out) + " bytes of PNG");
  count_pixels(state, *image);
}
BENCHMARK(BM_OptimizeToPng)->Arg(16)->Arg(64)->Arg(128)->Arg(256)->ArgName("size")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ferncrest

BENCHMARK_MAIN();

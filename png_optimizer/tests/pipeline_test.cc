// The pipeline's choices: which reductions replace the image and which are
// only candidates (at the thresholds where that flips), the unchanged
// test, and the two ways of the filter phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "png_optimizer/src/optimize_image_data.h"
#include "testing/log_capture.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marrowkit::logging::Level;

// What one run returned and logged. The tests judge the pipeline's decisions mostly by these
// lines, since the result alone does not show which candidates were tried.
struct PipelineRun {
  std::optional<OptimizedImageData> result;
  std::vector<std::string> evaluations;  // the evaluator's lines
  std::vector<std::string> debug;
  std::vector<std::string> trace;
};

PipelineRun optimize(SharedImage image, const OptimizationOptions& options) {
  // The capture must be alive before the pipeline runs, and the lines are copied out before it
  // goes away at the end of the function.
  const marrowkit::testing::LogCapture log(Level::kTrace, "ferncrest");
  const OptimizationDeadline deadline(options.time_limit);
  PipelineRun run;
  run.result = optimize_image_data(std::move(image), options, deadline);
  run.evaluations = log.messages(Level::kTrace, "ferncrest::evaluate");
  run.debug = log.messages(Level::kDebug, "ferncrest");
  run.trace = log.messages(Level::kTrace, "ferncrest");
  return run;
}

// Evaluation lines of images whose colour type prints as `color_type`.
std::size_t evaluations_of(const PipelineRun& run, const std::string& color_type) {
  // The colour type is padded to 20 columns, which keeps "RGB" from also matching "RGB + Alpha". A
  // name may have at most 20 characters, as "Indexed (200 colors)" does; a longer one would make
  // the unsigned subtraction wrap.
  const std::string head = "Eval: 8-bit " + color_type + std::string(20 - color_type.size(), ' ') + "  ";
  return static_cast<std::size_t>(std::count_if(run.evaluations.begin(), run.evaluations.end(),
                                                [&](const std::string& line) { return line.starts_with(head); }));
}

OptimizationOptions fast_options() {
  OptimizationOptions options;
  // The tests that look for "zc = 5" in the log depend on this level.
  options.deflater_choice = DeflaterChoice::libdeflate(5);
  return options;
}

// Even pixels can be made fully transparent with varying hidden colours. Opaque pixels spread
// their number over red and green, so they stay distinct up to 65536 pixels, and their blue of 77
// keeps them apart from black, which is then free to serve as the transparent colour.
SharedImage rgba(std::uint32_t width, std::uint32_t height, bool with_transparent_half) {
  Bytes data;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    if (with_transparent_half && i % 2 == 0) {
      data.insert(data.end(), {static_cast<std::uint8_t>(i), 3, 4, 0});
    } else {
      data.insert(data.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 77, 255});
    }
  }
  return make_image(Rgba{}, width, height, InterlaceMode::kNonInterlaced, BitDepth::kEight, std::move(data));
}

TEST(Pipeline, AlphaRemovalSavingUnder1001BytesIsOnlyACandidate) {
  // Half the pixels fully transparent, over 256 colours: removing alpha
  // saves one byte a pixel and needs a transparent colour.
  const PipelineRun saves_1000 = optimize(rgba(40, 25, true), fast_options());
  // 40 x 25 is 1000 pixels, so dropping alpha saves 1000 bytes. Both forms are evaluated, as the
  // saving is too small to settle the matter unseen.
  EXPECT_GT(evaluations_of(saves_1000, "RGB + Alpha"), 0u);
  EXPECT_GT(evaluations_of(saves_1000, "RGB"), 0u);

  // 77 x 13 is 1001 pixels, one byte more saved. Now RGB replaces the image outright and the form
  // with alpha is not evaluated at all.
  const PipelineRun saves_1001 = optimize(rgba(77, 13, true), fast_options());
  EXPECT_EQ(evaluations_of(saves_1001, "RGB + Alpha"), 0u);
  ASSERT_TRUE(saves_1001.result.has_value());
  EXPECT_EQ(saves_1001.result->image->color_type, ColorType(Rgb{Rgb16{0, 0, 0}}));
  EXPECT_EQ(saves_1001.debug.front(), "Reducing image to 8-bit RGB, non-interlaced");
}

TEST(Pipeline, OpaqueRgbaBecomesTheRgbReferenceWithoutEvaluation) {
  // This also saves only 1000 bytes, but without transparent pixels no transparent colour is
  // needed, and the RGB form takes over directly. With 1000 different colours a palette is out of
  // the question.
  const PipelineRun run = optimize(rgba(40, 25, false), fast_options());
  ASSERT_TRUE(run.result.has_value());
  EXPECT_EQ(run.result->image->color_type, ColorType(Rgb{}));
  // Only the second round, on the RGB image, with the three filters that
  // are not None and Bigrams... and those too, as no candidate exists.
  EXPECT_EQ(evaluations_of(run, "RGB"), 5u);
  // The total equals the RGB count, which proves that no other colour type was evaluated.
  EXPECT_EQ(run.evaluations.size(), 5u);
}

SharedImage rgb_of_200_colors(std::uint32_t width, std::uint32_t height) {
  Bytes data;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    // Red alone tells the 200 colours apart, so it does not matter that green wraps modulo 256. At
    // least 200 pixels are needed for all of them to appear.
    const auto c = static_cast<std::uint8_t>(i % 200);
    data.insert(data.end(), {c, static_cast<std::uint8_t>(c * 7), static_cast<std::uint8_t>(255 - c)});
  }
  return make_image(Rgb{}, width, height, InterlaceMode::kNonInterlaced, BitDepth::kEight, std::move(data));
}

TEST(Pipeline, PaletteConversionSavingUnder20001BytesIsOnlyACandidate) {
  // Going from 3 bytes a pixel to 1 saves 2 x 10000 = 20000 bytes here, with the palette not
  // counted. RGB therefore stays in the running beside the indexed form.
  const PipelineRun saves_20000 = optimize(rgb_of_200_colors(100, 100), fast_options());
  EXPECT_GT(evaluations_of(saves_20000, "Indexed (200 colors)"), 0u);
  EXPECT_GT(evaluations_of(saves_20000, "RGB"), 0u);

  // 73 x 137 is 10001 pixels and saves 20002 bytes. A saving of exactly 20001 cannot be built,
  // because two bytes a pixel is an even number.
  const PipelineRun saves_20002 = optimize(rgb_of_200_colors(73, 137), fast_options());
  EXPECT_EQ(evaluations_of(saves_20002, "RGB"), 0u);
  ASSERT_TRUE(saves_20002.result.has_value());
  EXPECT_TRUE(std::holds_alternative<Indexed>(saves_20002.result->image->color_type));
  EXPECT_EQ(saves_20002.debug.front(), "Reducing image to 8-bit Indexed (200 colors), non-interlaced");
}

// Twenty entries are too many for 4-bit indexes, so the image stays at 8 bits. Red and green
// differ in each entry, so none of the colours is gray.
SharedImage indexed_of_20_colors(std::uint32_t width, std::uint32_t height) {
  std::vector<Rgba8> palette;
  for (int i = 0; i < 20; ++i) {
    palette.push_back({static_cast<std::uint8_t>(250 - i * 10), static_cast<std::uint8_t>(i), 9, 255});
  }
  Bytes data(std::size_t{width} * height);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 20);
  return make_image(Indexed{palette}, width, height, InterlaceMode::kNonInterlaced, BitDepth::kEight, std::move(data));
}

TEST(Pipeline, PaletteExpansionOnlyWhileItAddsAtMost20000Bytes) {
  // Expanding to RGB adds two bytes a pixel: 200 for the 10 x 10 image, but 20002 for 73 x 137,
  // which is over the limit, so the second image gets no RGB evaluation.
  EXPECT_GT(evaluations_of(optimize(indexed_of_20_colors(10, 10), fast_options()), "RGB"), 0u);
  EXPECT_EQ(evaluations_of(optimize(indexed_of_20_colors(73, 137), fast_options()), "RGB"), 0u);
}

TEST(Pipeline, UnchangedImageIsRecompressedOnlyWhenAsked) {
  OptimizationOptions options = fast_options();
  // With these reductions off, the image passes through untouched, which is the condition the test
  // needs.
  options.alpha_optimizations = options.reduce_bit_depth = options.reduce_color_type = options.reduce_palette =
      options.reduce_grayscale = false;
  const SharedImage input = rgba(10, 10, false);
  const PipelineRun recompressed = optimize(input, options);
  ASSERT_TRUE(recompressed.result.has_value());
  // This compares the shared handles, not the pixels: the result refers to the input object
  // itself.
  EXPECT_EQ(recompressed.result->image, input);
  options.recompress_unchanged = false;
  // The same image now gives no result, which a caller must be ready for even though nothing
  // failed.
  EXPECT_FALSE(optimize(input, options).result.has_value());
}

TEST(Pipeline, FullTrialsWithoutFiltersUseNoneBelow8BitsAndBigramsOtherwise) {
  OptimizationOptions options = fast_options();
  // Without quick evaluation each filter is tried with the chosen compressor, and an empty set
  // falls back to a single filter picked by bit depth.
  options.quick_filter_evaluation = false;
  options.filter_set = {};
  options.reduce_bit_depth = options.reduce_color_type = options.reduce_palette = false;
  // Eight 4-bit pixels take 4 bytes a row, so two rows are 8 bytes, each holding the indexes 1 and
  // 2.
  const SharedImage four_bit = make_image(Indexed{std::vector<Rgba8>(16, Rgba8{1, 2, 3, 255})}, 8, 2,
                                          InterlaceMode::kNonInterlaced, BitDepth::kFour, Bytes(8, 0x12));
  const SharedImage eight_bit =
      make_image(Grayscale{}, 8, 2, InterlaceMode::kNonInterlaced, BitDepth::kEight, Bytes(16, 0x12));
  for (const auto& [image, filter] : {std::pair{four_bit, "None"}, std::pair{eight_bit, "Bigrams"}}) {
    const PipelineRun run = optimize(image, options);
    ASSERT_TRUE(run.result.has_value());
    EXPECT_EQ(run.debug.front(), "Trying: 1 filters");
    // One filter means one trial, hence a single trace line.
    ASSERT_EQ(run.trace.size(), 1u);
    EXPECT_TRUE(run.trace[0].starts_with(std::string("    zc = 5  f = ") + filter)) << run.trace[0];
  }
}

TEST(Pipeline, FullTrialsBreakTiesByFilterOrder) {
  // The fixed seed makes the noise the same on each run. Random bytes do not compress, so both
  // trials end up with the same length, which is what produces the tie.
  std::mt19937 random(3);
  Bytes noise(200);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  OptimizationOptions options = fast_options();
  options.quick_filter_evaluation = false;
  options.reduce_color_type = false;
  // On a first row Up is None with another type byte: one length.
  options.filter_set = {FilterStrategy::kUp, FilterStrategy::kNone};
  const PipelineRun run =
      optimize(make_image(Grayscale{}, 200, 1, InterlaceMode::kNonInterlaced, BitDepth::kEight, noise), options);
  ASSERT_TRUE(run.result.has_value());
  // None wins although Up was inserted first, so the tie is settled by the filters' own order and
  // not by the order in the set.
  EXPECT_TRUE(run.debug.back().starts_with("    zc = 5  f = None  ")) << run.debug.back();
  // Two bytes of zlib header come first, so byte 2 opens the first deflate block. Bits 1 and 2
  // hold the block type, and 0 there means stored.
  EXPECT_EQ(run.result->idat_data[2] & 0x06, 0);  // a stored block
}

TEST(Pipeline, QuickEvaluationCompressesTheWinnerOnceWithTheFinalCompressor) {
  OptimizationOptions options = fast_options();
  options.filter_set = {FilterStrategy::kNone, FilterStrategy::kBigrams};
  const SharedImage input = rgb_of_200_colors(20, 20);
  // At level 5 neither kind of trial line may appear, so quick evaluation leaves no further
  // compression to be logged.
  const PipelineRun at_level_5 = optimize(input, options);
  ASSERT_TRUE(at_level_5.result.has_value());
  EXPECT_TRUE(std::none_of(at_level_5.trace.begin(), at_level_5.trace.end(),
                           [](const std::string& line) { return line.starts_with("Evaluating: "); }));
  EXPECT_TRUE(std::none_of(at_level_5.debug.begin(), at_level_5.debug.end(),
                           [](const std::string& line) { return line.starts_with("Trying: "); }));

  // At level 12 exactly one "Trying" line is expected, and the last debug line must name that
  // level: the winning filter alone is compressed with the stronger setting.
  options.deflater_choice = DeflaterChoice::libdeflate(12);
  const PipelineRun at_level_12 = optimize(input, options);
  ASSERT_TRUE(at_level_12.result.has_value());
  EXPECT_EQ(std::count_if(at_level_12.debug.begin(), at_level_12.debug.end(),
                          [](const std::string& line) { return line.starts_with("Trying: "); }),
            1);
  EXPECT_TRUE(at_level_12.debug.back().starts_with("    zc = 12  f = ")) << at_level_12.debug.back();
  // Equal sizes are allowed, since on an image of 400 pixels the higher level may gain nothing.
  EXPECT_LE(at_level_12.result->idat_data.size(), at_level_5.result->idat_data.size());
}

TEST(Pipeline, ConvertsTheInterlacingWhenAsked) {
  OptimizationOptions options = fast_options();
  // The generated image is not interlaced, so asking for Adam7 forces a conversion, while the
  // second run asks for the form it already has.
  options.target_interlacing = InterlaceMode::kAdam7;
  const PipelineRun run = optimize(rgb_of_200_colors(9, 9), options);
  ASSERT_TRUE(run.result.has_value());
  EXPECT_EQ(run.result->image->interlaced, InterlaceMode::kAdam7);
  options.target_interlacing = InterlaceMode::kNonInterlaced;
  EXPECT_EQ(optimize(rgb_of_200_colors(9, 9), options).result->image->interlaced, InterlaceMode::kNonInterlaced);
}

}  // namespace
}  // namespace ferncrest

/*
 * Checks the plain value types that go into the optimizer: raw input with its length check, the
 * texts of colour types, enums and errors, equality of colour types, the filter set and the
 * deadline. The tests share no state and can run in any order. The deadline test also starts
 * threads and reads the log, so its capture has to exist before the first check of the expired
 * deadline.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "png_optimizer/optimization_deadline.h"
#include "png_optimizer/raw_image_input.h"
#include "testing/log_capture.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marrowkit::logging::Level;

TEST(RawImageInput, DataLengthMustBeWidthTimesChannelsTimesHeight) {
  // 16 x 16 pixels of 4 bytes make 1024. One byte less must give an error that carries both the
  // actual and the expected length.
  ASSERT_TRUE(RawImageInput::create(16, 16, Rgba{}, Bytes(1024)).has_value());
  const auto short_data = RawImageInput::create(16, 16, Rgba{}, Bytes(1023));
  ASSERT_FALSE(short_data.has_value());
  EXPECT_EQ(short_data.error(), PngOptimizerError::incorrect_data_length(1023, 1024));
  EXPECT_EQ(short_data.error().text(), "Data length 1023 does not match the expected length 1024");
  EXPECT_EQ(short_data.error().debug_text(), "IncorrectDataLength(1023, 1024)");

  // An indexed pixel is one byte however many entries the palette has, so 3 x 2 needs 6 bytes. The
  // 24 bytes that four-byte pixels would take are refused.
  const ColorType four_colors = Indexed{std::vector<Rgba8>(4)};
  EXPECT_TRUE(RawImageInput::create(3, 2, four_colors, Bytes(6)).has_value());
  EXPECT_FALSE(RawImageInput::create(3, 2, four_colors, Bytes(24)).has_value());
  // A zero width is accepted, since the expected length is then 0 and empty data matches it. The
  // case after this one multiplies out to 2^31 x 2^31 x 4 = 2^64, which would also become 0 in
  // plain 64-bit arithmetic.
  EXPECT_TRUE(RawImageInput::create(0, 5, Rgb{}, {}).has_value());

  // A size whose byte count wraps around 64 bits matches no data.
  EXPECT_FALSE(RawImageInput::create(0x80000000u, 0x80000000u, Rgba{}, {}).has_value());

  // Raw input has no parameter for depth or interlacing: it is taken as 8-bit, non-interlaced
  // samples, and the bytes are kept as given.
  const auto input = RawImageInput::create(2, 1, Grayscale{}, Bytes{7, 9});
  const ImageData& image = *input->image();
  EXPECT_EQ(image.bit_depth, BitDepth::kEight);
  EXPECT_EQ(image.interlaced, InterlaceMode::kNonInterlaced);
  EXPECT_EQ(image.data, (Bytes{7, 9}));
  EXPECT_TRUE(input->aux_chunks().empty());
}

TEST(ImageModel, DisplayTexts) {
  EXPECT_EQ(display_text(ColorType(Indexed{std::vector<Rgba8>(256)})), "Indexed (256 colors)");
  EXPECT_EQ(display_text(ColorType(GrayscaleAlpha{})), "Grayscale + Alpha");
  EXPECT_EQ(display_text(ColorType(Rgba{})), "RGB + Alpha");
  // The display text leaves out the transparent colour, while the debug text below prints the
  // payload.
  EXPECT_EQ(display_text(ColorType(Rgb{Rgb16{1, 2, 3}})), "RGB");
  EXPECT_EQ(debug_text(ColorType(Grayscale{5})), "Grayscale { transparent_shade: Some(5) }");
  EXPECT_EQ(display_text(BitDepth::kSixteen), "16");
  EXPECT_EQ(debug_text(BitDepth::kOne), "One");
  EXPECT_EQ(display_text(InterlaceMode::kAdam7), "interlaced");
  EXPECT_EQ(display_text(FilterStrategy::kBigEnt), "BigEnt");
  EXPECT_EQ(PngOptimizerError::deflated_data_too_long(100).text(), "deflated data too long");
  EXPECT_EQ(PngOptimizerError::invalid_data().text(), "Invalid data found; unable to read PNG file");
  EXPECT_EQ(PngOptimizerError::other("Failed to optimize input data").text(), "Failed to optimize input data");
}

TEST(ImageModel, ColorTypesCompareWithTheirPayloads) {
  EXPECT_EQ(ColorType(Grayscale{}), ColorType(Grayscale{}));
  // Shade 0 is a real transparent shade and must not compare equal to having no shade at all.
  EXPECT_NE(ColorType(Grayscale{0}), ColorType(Grayscale{}));
  EXPECT_NE(ColorType(Rgb{Rgb16{1, 2, 3}}), ColorType(Rgb{Rgb16{1, 2, 4}}));
  EXPECT_NE(ColorType(Indexed{{{1, 2, 3, 4}}}), ColorType(Indexed{{{1, 2, 3, 5}}}));
  EXPECT_NE(ColorType(GrayscaleAlpha{}), ColorType(Rgba{}));
}

TEST(OptimizationOptions, FilterSetKeepsInsertionOrder) {
  OptimizationOptions options;
  // The second kBrute is dropped and the first one keeps its place in front.
  options.filter_set = {FilterStrategy::kBrute, FilterStrategy::kNone, FilterStrategy::kBrute};
  EXPECT_EQ(std::vector<FilterStrategy>(options.filter_set.begin(), options.filter_set.end()),
            (std::vector<FilterStrategy>{FilterStrategy::kBrute, FilterStrategy::kNone}));
}

TEST(OptimizationDeadline, PassesAfterItsLimitAndWarnsOnce) {
  EXPECT_FALSE(OptimizationDeadline(std::nullopt).passed());
  EXPECT_FALSE(OptimizationDeadline(TimeLimit::of_seconds(600)).passed());

  const marrowkit::testing::LogCapture log(Level::kTrace, "ferncrest");
  // The start is set 2.5 seconds in the past, so the 2 second limit has already passed and the
  // test need not sleep.
  const OptimizationDeadline deadline(
      TimeLimit{2, 0}, OptimizationDeadline::Clock::now() - std::chrono::seconds(2) - std::chrono::milliseconds(500));
  std::vector<std::thread> checkers;
  // Four threads make 400 checks on one shared deadline. Each check must report the limit as
  // passed, yet only one warning may be logged between them.
  for (int i = 0; i < 4; ++i) {
    checkers.emplace_back([&] {
      for (int k = 0; k < 100; ++k) EXPECT_TRUE(deadline.passed());
    });
  }
  // The threads must be joined before the log is read, or a late warning could be missed.
  for (auto& checker : checkers) checker.join();
  EXPECT_EQ(log.messages(Level::kWarn, "ferncrest"), std::vector<std::string>{"Timed out after 2 second(s)"});
}

}  // namespace
}  // namespace ferncrest

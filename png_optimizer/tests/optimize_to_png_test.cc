// The entry end to end: its outputs decode with libspng to the input's
// pixels over a matrix of generated inputs, and a tiny time limit gives
// one warning and no result.
#include <gtest/gtest.h>
#include <spng.h>

#include <string>
#include <vector>

#include "png_optimizer/ferncrest.h"
#include "png_optimizer/tests/png_fixtures.h"
#include "testing/log_capture.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marrowkit::logging::Level;

enum class Alpha { kOpaque, kBinary, kTranslucent };

// The alpha depends only on the index. kBinary makes indexes 0, 3, 6 and so on fully transparent,
// and kTranslucent cycles through five levels, so index 7 gets kLevels[2] = 128.
std::uint8_t alpha_of(Alpha alpha, std::size_t i) {
  switch (alpha) {
    case Alpha::kOpaque:
      return 255;
    case Alpha::kBinary:
      return i % 3 == 0 ? 0 : 255;
    case Alpha::kTranslucent:
      break;
  }
  static constexpr std::uint8_t kLevels[] = {0, 64, 128, 255, 255};
  return kLevels[i % 5];
}

// Gives a distinct colour for each k the tests use. The red byte repeats after 256, so green steps
// from 3 to 53 at k = 256, which keeps colour 256 (0, 53, 7) apart from colour 0 (0, 3, 7). Grays
// have no second channel to vary and repeat from 256 on.
Rgba8 color_of(std::size_t k, bool gray, Alpha alpha) {
  const auto v = static_cast<std::uint8_t>(k);
  const Rgba8 color = gray ? Rgba8{v, v, v, 0} : Rgba8{v, static_cast<std::uint8_t>(k / 256 * 50 + 3), 7, 0};
  return {color.r, color.g, color.b, alpha_of(alpha, k)};
}

// `data` is laid out as `color_type` demands, while `rgba` is always four bytes a pixel, so it can
// be compared with the decoded output whatever form the optimizer picks.
struct Input {
  std::string name;
  std::uint32_t width;
  std::uint32_t height;
  ColorType color_type;
  Bytes data;
  Bytes rgba;  // what it shows
};

// `colors` colours spread over the pixels; the alpha follows the colour,
// so a palette image can hold it.
Input make_input(bool indexed, std::size_t colors, bool gray, Alpha alpha) {
  Input input{std::string(indexed ? "indexed" : "rgba") + " " + std::to_string(colors) + (gray ? " gray" : " colour") +
                  " alpha " + std::to_string(static_cast<int>(alpha)),
              23,
              17,
              Rgba{},
              {},
              {}};
  std::vector<Rgba8> palette;
  for (std::size_t k = 0; k < colors; ++k) palette.push_back(color_of(k, gray, alpha));
  for (std::size_t i = 0; i < std::size_t{input.width} * input.height; ++i) {
    // The step of 7 and the shift by the row number keep rows from being plain copies. With 16
    // colours, pixel 0 gets colour 0 and pixel 23, the first of row 1, gets (161 + 1) % 16 = 2.
    const std::size_t k = (i * 7 + i / input.width) % colors;
    const Rgba8& c = palette[k];
    input.rgba.insert(input.rgba.end(), {c.r, c.g, c.b, c.a});
    if (indexed) {
      // The cast keeps the index intact only while `colors` is at most 256, which the caller
      // ensures for indexed inputs.
      input.data.push_back(static_cast<std::uint8_t>(k));
    } else {
      input.data.insert(input.data.end(), {c.r, c.g, c.b, c.a});
    }
  }
  // The colour type is set last because the palette does not exist yet when `input` is built as
  // Rgba.
  if (indexed) input.color_type = Indexed{palette};
  return input;
}

TEST(OptimizeToPng, LosslessOverGeneratedInputs) {
  std::vector<Input> inputs;
  for (const Alpha alpha : {Alpha::kOpaque, Alpha::kBinary, Alpha::kTranslucent}) {
    for (const bool gray : {false, true}) {
      // 2 and 16 entries fit 1-bit and 4-bit indexes exactly, and 255 to 257 lie around the
      // largest palette a PNG can have. Each alpha kind gives 9 coloured and 8 gray inputs, so
      // there are 51 inputs, and the four option pairs below make 204 runs.
      for (const std::size_t colors : {2u, 16u, 255u, 256u, 257u}) {
        if (!gray || colors <= 256) inputs.push_back(make_input(false, colors, gray, alpha));
        if (colors <= 256) inputs.push_back(make_input(true, colors, gray, alpha));
      }
    }
  }
  for (const Input& input : inputs) {
    for (const bool alpha_optimizations : {false, true}) {
      for (const DeflaterChoice deflater : {DeflaterChoice::libdeflate(5), DeflaterChoice::zopfli(1)}) {
        SCOPED_TRACE(input.name + (alpha_optimizations ? " with" : " without") + " alpha optimizations, " +
                     display_text(deflater));
        auto raw = RawImageInput::create(input.width, input.height, input.color_type, input.data);
        ASSERT_TRUE(raw.has_value());
        OptimizationOptions options;
        options.alpha_optimizations = alpha_optimizations;
        options.deflater_choice = deflater;
        const auto png = raw->optimize_to_png(options);
        ASSERT_TRUE(png.has_value()) << png.error().text();
        // Decoding to RGBA8 brings gray, palette and RGB outputs to the same four bytes a pixel as
        // `input.rgba`.
        const auto decoded = testing::decode_png(*png, SPNG_FMT_RGBA8);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        ASSERT_EQ(decoded->pixels.size(), input.rgba.size());
        for (std::size_t at = 0; at < input.rgba.size(); at += 4) {
          // With alpha optimizations on, the hidden colour of a fully transparent pixel may
          // change, so only its alpha is compared. With them off, every pixel must keep its colour
          // too.
          const bool visible = input.rgba[at + 3] != 0 || !alpha_optimizations;
          ASSERT_EQ(decoded->pixels[at + 3], input.rgba[at + 3]) << "pixel " << at / 4;
          if (visible) {
            // The range covers the three bytes at `at` to `at + 2`, since the end pointer at the
            // alpha byte is excluded.
            ASSERT_TRUE(std::equal(&input.rgba[at], &input.rgba[at + 3], &decoded->pixels[at])) << "pixel " << at / 4;
          }
        }
      }
    }
  }
}

TEST(OptimizeToPng, TinyTimeLimitWarnsOnceAndGivesNoResult) {
  // The capture has to start before the call, or the warning would not be recorded.
  const marrowkit::testing::LogCapture log(Level::kTrace, "ferncrest");
  auto input = RawImageInput::create(16, 16, Rgba{}, Bytes(1024, 7));
  OptimizationOptions options;
  // The seconds field is 0, which is why the expected warning speaks of 0 seconds.
  options.time_limit = TimeLimit{0, 1};
  const auto png = input->optimize_to_png(options);
  ASSERT_FALSE(png.has_value());
  // The error text does not mention time; the log line is what tells a timeout from another
  // failure.
  EXPECT_EQ(png.error(), PngOptimizerError::other("Failed to optimize input data"));
  EXPECT_EQ(log.messages(Level::kWarn, "ferncrest"), std::vector<std::string>{"Timed out after 0 second(s)"});
}

TEST(OptimizeToPng, AnOpaqueTextureShrinksToItsSmallestForm) {
  // One colour: packed to a 1-bit gray image (or a 1-bit palette).
  auto input = RawImageInput::create(64, 64, Rgba{}, [] {
    // 64 x 64 pixels of 4 bytes are 16384 bytes of input. At 1 bit a pixel a row takes 8 bytes, so
    // the image falls to 512 bytes before filter bytes and compression.
    Bytes data;
    for (int i = 0; i < 64 * 64; ++i) data.insert(data.end(), {40, 40, 40, 255});
    return data;
  }());
  const auto png = input->optimize_to_png(OptimizationOptions{});
  ASSERT_TRUE(png.has_value());
  const auto decoded = testing::decode_png(*png, SPNG_FMT_RGBA8);
  ASSERT_TRUE(decoded.has_value());
  // The samples of a 1-bit gray PNG stand for 0 and 255, so shade 40 reaches this depth through a
  // palette entry.
  EXPECT_EQ(decoded->bit_depth, 1);
  EXPECT_LT(png->size(), 100u);
}

}  // namespace
}  // namespace ferncrest

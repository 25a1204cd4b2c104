/*
 * Builds small PNGs in memory, runs process_png_image on them and reads the stored bytes back to
 * compare status, size, colour type and pixels. Most tests are tables of cases that go through
 * process, which returns the raw result, or processed, which also expects success. The sizes are
 * chosen around the processor's limits: above 256 pixels the default options quantize, so 16 x 16
 * inputs stay lossless and 17 x 17 or 24 x 24 ones do not. The last tests pass their own
 * decoded-pixel budget, so that waiting, refusal and memory use do not depend on the machine.
 */
#include "src/pack_file/png_file/image_processor.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "png_optimizer/raw_image_input.h"
#include "src/pack_file/png_file/color_quantization.h"
#include "src/pack_file/png_file/decoded_pixel_budget.h"
#include "src/pack_file/png_file/lazy_decoded_image.h"
#include "src/pack_file/png_file/tests/png_fixtures.h"
#include "src/util/help_link.h"

namespace marrowkit {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::read_png;
using testing::ReadPng;

// The statuses are compared as whole strings, so a change of wording in the processor has to be
// made here too. A plain "Optimized", written out in the tables below, is the status expected
// where alpha optimizations are off and nothing was downsized.
constexpr char kLossless[] = "Optimized with no visible color loss";
constexpr char kDownsized[] = "Downsized and optimized";
constexpr char kBarely[] = "Barely optimized. If not optimized externally, try tweaking options for extra savings";

// The percentage comes from libimagequant and varies with the image, so just the two fixed ends
// are compared: "Optimized with 100% quality color quantization" matches, plain "Optimized" does
// not.
bool is_quantized_status(const std::string& status) {
  return status.starts_with("Optimized with ") && status.ends_with("% quality color quantization") &&
         status != kLossless;
}

std::expected<ProcessedPng, ImageProcessingError> process(const Bytes& png, AssetType type = AssetType::kGenericTexture,
                                                          const PngFileOptions& options = {},
                                                          const ImageProcessingLimits& limits = {}) {
  // The processor takes its content by value, so this call copies `png` and the caller can go on
  // using its input for comparisons.
  return process_png_image(png, type, options, limits);
}

// Runs the processor and checks that it succeeded.
ProcessedPng processed(const Bytes& png, AssetType type = AssetType::kGenericTexture,
                       const PngFileOptions& options = {}) {
  auto result = process(png, type, options);
  // The streamed part is evaluated only when the expectation fails, so error() is never asked of a
  // successful result.
  EXPECT_TRUE(result.has_value()) << result.error().text();
  // After a failure the caller gets an empty status and no data, so its own checks fail as well
  // instead of reading a missing value.
  return result ? std::move(*result) : ProcessedPng{};
}

TEST(PngCompressionIterations, FallWithThePixelCount) {
  struct Case {
    std::uint8_t iterations;
    std::uint16_t side;
    std::uint8_t expected;
  };
  // Neighbouring sides pin the edges of the curve: for 5 iterations the full 15 ends between 199
  // and 200, for 0 it ends between 176 and 177 and the last single iteration between 225 and 226.
  // The setting shifts the curve: at side 255 a setting of 5 gives 0 and one of 255 still gives
  // 15.
  const Case cases[] = {
      {5, 1, 15},   {5, 199, 15}, {5, 200, 14}, {5, 220, 7}, {5, 240, 3}, {5, 250, 1},    {5, 255, 0},
      {5, 4096, 0}, {0, 176, 15}, {0, 177, 14}, {0, 225, 1}, {0, 226, 0}, {255, 255, 15}, {255, 65535, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(png_compression_iterations(c.iterations, c.side, c.side), c.expected)
        << int{c.iterations} << " at " << c.side;
  }
  // The product saturates instead of wrapping around.
  EXPECT_EQ(png_compression_iterations(5, 65535, 65535), 0);
  // An oblong image: 1 x 16 is 16 pixels, far below the 199 x 199 that still gets the full count.
  EXPECT_EQ(png_compression_iterations(5, 1, 16), 15);
}

TEST(PngImageProcessor, OptimizesLosslesslyWhenNotQuantized) {
  // 256 pixels is the largest count that the automatic target leaves unquantized, so the pixels
  // must come back exactly.
  const Bytes rgba = testing::many_colors_rgba(16, 16);
  const Bytes input = testing::png_of_rgba(16, 16, rgba);
  const ProcessedPng result = processed(input);
  EXPECT_EQ(result.status, kLossless);
  // A strictly smaller result shows that the optimizer's output was stored and not the stripped
  // input.
  EXPECT_LT(result.data.size(), input.size());
  const ReadPng read = read_png(result.data);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.rgba, rgba);
  EXPECT_EQ(read.width, 16u);
}

TEST(PngImageProcessor, KeepsThePixelsTheGameShows) {
  // The game shows the stored samples with tRNS applied and gAMA ignored.
  const Bytes rgb = {116, 20, 30, 40, 50, 60, 0, 128, 255, 200, 201, 202};
  // A gAMA chunk holds the gamma times 100000 as four bytes, highest first, so 55000 stands for
  // 0.55.
  const auto gama = [](std::uint32_t gamma) {
    return testing::png_chunk("gAMA",
                              Bytes{static_cast<std::uint8_t>(gamma >> 24), static_cast<std::uint8_t>(gamma >> 16),
                                    static_cast<std::uint8_t>(gamma >> 8), static_cast<std::uint8_t>(gamma)});
  };
  // For an RGB image tRNS names one colour with two bytes a channel: these six bytes are 40, 50,
  // 60, which is the second pixel of `rgb`, the one pixel that becomes transparent.
  const Bytes trns = testing::png_chunk("tRNS", Bytes{0, 40, 0, 50, 0, 60});
  const auto rgb_png = [&](const std::vector<Bytes>& ancillary) {
    return testing::png_of_rows(2, 2, 8, 2, rgb, 6, ancillary);
  };
  // The game checks no CRC: a palette's tRNS with a broken one still counts.
  Bytes broken_trns = testing::png_chunk("tRNS", Bytes{0, 128});
  // The chunk ends with its CRC, so flipping a bit of the last byte breaks the checksum and leaves
  // the two alpha values intact.
  broken_trns.back() ^= 1;
  const Bytes palette = testing::png_chunk("PLTE", Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255});
  // The pixels are transparent red, half-transparent green, opaque blue and the green again; the
  // third palette entry has no tRNS byte and is therefore opaque.
  const Bytes indices = {0, 1, 2, 1};
  // An Adam7 image decodes pass by pass.
  auto interlaced_input = ferncrest::RawImageInput::create(9, 7, ferncrest::Rgba{}, testing::many_colors_rgba(9, 7));
  ASSERT_TRUE(interlaced_input.has_value());
  ferncrest::OptimizationOptions interlacing;
  interlacing.target_interlacing = ferncrest::InterlaceMode::kAdam7;
  const auto interlaced = interlaced_input->optimize_to_png(interlacing);
  ASSERT_TRUE(interlaced.has_value());
  // Offset 28 is 8 bytes of signature, 8 of chunk length and type, and 12 of IHDR data before the
  // interlace byte. Without this check the Adam7 case could silently run on an image that is not
  // interlaced.
  ASSERT_EQ((*interlaced)[28], 1);  // the IHDR's interlace method
  // Without alpha optimizations even the transparent pixels keep their colour.
  const PngFileOptions exact = {.skip_alpha_optimizations = true};
  struct Case {
    std::string name;
    Bytes input;
    PngFileOptions options;
    std::string status;
  };
  // The cases with a transparent pixel use `exact`, because alpha optimizations may change the
  // colour stored under it, which the comparison below would notice. All images have at most 63
  // pixels, so none is quantized.
  const Case cases[] = {
      {"tRNS colour", rgb_png({trns}), exact, "Optimized"},
      {"gAMA 1.0", rgb_png({gama(100000)}), {}, kLossless},
      {"gAMA 0.55 and tRNS", rgb_png({gama(55000), trns}), exact, "Optimized"},
      {"tRNS with a bad CRC", testing::png_of_rows(2, 2, 8, 3, indices, 2, {palette, broken_trns}), exact, "Optimized"},
      {"Adam7", *interlaced, {}, kLossless},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessedPng result = processed(c.input, AssetType::kGenericTexture, c.options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(testing::game_pixels(result.data), testing::game_pixels(c.input));
    // Stripping keeps gAMA for the decoder, so for the gAMA inputs its absence also shows that the
    // optimizer's PNG was stored.
    EXPECT_EQ(std::ranges::count(read_png(result.data).chunk_types, "gAMA"), 0);
  }
  // Makes sure that the comparison above meant something for the bad CRC: the first pixel of that
  // input really reads as transparent, rather than as opaque on both sides.
  EXPECT_EQ(testing::game_pixels(cases[3].input)[3], 0);
}

TEST(PngImageProcessor, DownsizesSingleColorTextures) {
  struct Case {
    std::uint16_t width;
    std::uint16_t height;
    std::uint32_t side;  // of the result
    std::string status;
  };
  // 256 x 512 shows the cap, as its smaller side is itself a power of two but the result stops at
  // 16. The last two are no larger than their target square, so they take the ordinary lossless
  // path.
  const Case cases[] = {
      {32, 32, 16, kDownsized},   {64, 48, 16, kDownsized}, {30, 30, 2, kDownsized}, {31, 40, 1, kDownsized},
      {256, 512, 16, kDownsized}, {16, 16, 16, kLossless},  {1, 1, 1, kLossless},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Bytes input = testing::png_of_rgba(c.width, c.height, testing::single_color_rgba(c.width, c.height));
    const ProcessedPng result = processed(input);
    EXPECT_EQ(result.status, c.status);
    const ReadPng read = read_png(result.data);
    EXPECT_EQ(read.width, c.side);
    // A downsized result is square whatever the input's shape, so 64 x 48 must give 16 x 16; an
    // untouched one keeps its own height.
    EXPECT_EQ(read.height, c.status == kDownsized ? c.side : c.height);
    EXPECT_EQ(read.rgba, testing::single_color_rgba(read.width, read.height));
  }
  // Not when turned off; 1024 pixels are then quantized, to one colour.
  const Bytes input = testing::png_of_rgba(32, 32, testing::single_color_rgba(32, 32));
  const ProcessedPng kept = processed(input, AssetType::kGenericTexture, {.downsize_if_single_color = false});
  EXPECT_EQ(kept.status, "Optimized with 100% quality color quantization");
  EXPECT_EQ(read_png(kept.data).rgba, testing::single_color_rgba(32, 32));
  // Nor when the game reads the texture's size.
  const ProcessedPng sized = processed(input, AssetType::kGenericTexture, {.keep_pixel_size = true});
  EXPECT_EQ(sized.status, "Optimized with 100% quality color quantization");
  EXPECT_EQ(read_png(sized.data).rgba, testing::single_color_rgba(32, 32));
}

// Quantization starts once there are more pixels than palette entries, since up to that count a
// palette could hold every pixel's colour. For the one-bit target the edge lies between 2 and 3
// pixels, for two bits between 4 and 5, for the automatic target between 256 and 289.
TEST(PngImageProcessor, QuantizesAbovePaletteSizedTextures) {
  using Target = ColorQuantizationTarget;
  struct Case {
    Target target;
    std::uint16_t width;
    std::uint16_t height;
    bool quantized;
    // Upper bound for the colours of the result, 2 to the power of the bit depth for the explicit
    // targets; not read when `quantized` is false.
    std::size_t most_colors;
  };
  const Case cases[] = {
      // auto: more than 256 pixels. Two colours, so that the palette is
      // never what makes the file larger.
      {Target::kAuto, 16, 16, false, 0},         {Target::kAuto, 17, 17, true, 2},
      {Target::kOneBitDepth, 2, 1, false, 0},    {Target::kOneBitDepth, 3, 1, true, 2},
      {Target::kTwoBitDepth, 4, 1, false, 0},    {Target::kTwoBitDepth, 5, 1, true, 4},
      {Target::kFourBitDepth, 24, 24, true, 16}, {Target::kEightBitDepth, 24, 24, true, 256},
      {Target::kNone, 24, 24, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(color_quantization_target_name(c.target)) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    // With the automatic target a larger result would be replaced by the stripped input and its
    // "Barely" status. The explicit bit depths keep their result even then, so they can use the
    // harder image.
    const Bytes rgba = c.target == Target::kAuto ? testing::two_colors_rgba(c.width, c.height)
                                                 : testing::many_colors_rgba(c.width, c.height);
    const ProcessedPng result = processed(testing::png_of_rgba(c.width, c.height, rgba), AssetType::kGenericTexture,
                                          {.color_quantization_target = c.target});
    const ReadPng read = read_png(result.data);
    ASSERT_EQ(read.error, "");
    if (!c.quantized) {
      EXPECT_EQ(result.status, kLossless);
      EXPECT_EQ(read.rgba, rgba);
      continue;
    }
    // The optimizer may still store the palette's colours in another
    // colour type.
    EXPECT_TRUE(is_quantized_status(result.status)) << result.status;
    // Gathers the distinct colours with alpha included, each pixel packed into one 32-bit number;
    // with at most 576 pixels a linear search is enough.
    std::vector<std::uint32_t> colors;
    for (std::size_t i = 0; i < read.rgba.size(); i += 4) {
      const std::uint32_t color = std::uint32_t{read.rgba[i]} << 24 | std::uint32_t{read.rgba[i + 1]} << 16 |
                                  std::uint32_t{read.rgba[i + 2]} << 8 | read.rgba[i + 3];
      if (std::find(colors.begin(), colors.end(), color) == colors.end()) colors.push_back(color);
    }
    // A bound and not an exact count, since the palette may use fewer entries than the depth
    // allows.
    EXPECT_LE(colors.size(), c.most_colors);
  }
}

// Alpha changes and format changes are switched off separately, and the table shows the
// difference. The eye quirk and skip_alpha_optimizations stop quantization but still let one
// colour shrink to 16 x 16, while the banner quirk stops both and keeps the lossless status.
TEST(PngImageProcessor, QuirksAndAssetTypesLimitTheChanges) {
  enum class Image { kSingleColor, kManyColors, kGray };
  // Differs from -1, which accepts every colour type.
  constexpr int kNotGray = -2;
  struct Case {
    std::string name;
    AssetType type;
    PngFileOptions options;
    Image image;
    std::string status;   // "quantized" for any quantization status
    std::uint32_t width;  // of the result
    int color_type;       // of the result; -1: any, kNotGray: not 0 or 4
  };
  const PngFileOptions banner_quirk{.restrictive_banner_layer_texture_format_check_quirk = true};
  const PngFileOptions eye_quirk{.bad_entity_eye_layer_texture_transparency_blending_quirk = true};
  // Quantization is off in both options used for the gray images, so the quirk is the one
  // difference between the two gray cases and must be what changes the colour type.
  const PngFileOptions gray_quirk{.color_quantization_target = ColorQuantizationTarget::kNone,
                                  .grayscale_images_gamma_miscorrection_quirk = true};
  const PngFileOptions no_target{.color_quantization_target = ColorQuantizationTarget::kNone};
  const PngFileOptions skip_alpha{.skip_alpha_optimizations = true};
  const Case cases[] = {
      // The banner quirk keeps the format: 8-bit RGBA, full size, all colours.
      {"banner with quirk, one colour", AssetType::kBannerLayer, banner_quirk, Image::kSingleColor, kLossless, 32, 6},
      {"banner with quirk, many colours", AssetType::kBannerLayer, banner_quirk, Image::kManyColors, kLossless, 24, 6},
      {"banner with quirk, gray", AssetType::kBannerLayer, banner_quirk, Image::kGray, kLossless, 16, 6},
      {"banner without quirk", AssetType::kBannerLayer, {}, Image::kSingleColor, kDownsized, 16, -1},
      {"banner without quirk, many colours", AssetType::kBannerLayer, {}, Image::kManyColors, "quantized", 24, -1},
      // The eye quirk turns alpha changes off: no quantization.
      {"eye layer with quirk", AssetType::kEyeLayer, eye_quirk, Image::kManyColors, "Optimized", 24, -1},
      {"eye layer with quirk, one colour", AssetType::kEyeLayer, eye_quirk, Image::kSingleColor, kDownsized, 16, -1},
      {"eye layer without quirk", AssetType::kEyeLayer, {}, Image::kManyColors, "quantized", 24, -1},
      // Auxiliary shader targets: never alpha changes, never downsized.
      {"shader target, one colour",
       AssetType::kAuxiliaryShaderTargetTexture,
       {},
       Image::kSingleColor,
       "Optimized",
       32,
       -1},
      {"shader target, many colours",
       AssetType::kAuxiliaryShaderTargetTexture,
       {},
       Image::kManyColors,
       "Optimized",
       24,
       -1},
      // The grayscale quirk: no grayscale colour type.
      {"gray with quirk", AssetType::kGenericTexture, gray_quirk, Image::kGray, kLossless, 16, kNotGray},
      {"gray without quirk", AssetType::kGenericTexture, no_target, Image::kGray, kLossless, 16, 0},
      {"skipped alpha optimizations", AssetType::kGenericTexture, skip_alpha, Image::kManyColors, "Optimized", 24, -1},
      {"skipped alpha optimizations, one colour", AssetType::kGenericTexture, skip_alpha, Image::kSingleColor,
       kDownsized, 16, -1},
      {"pack icon", AssetType::kPackIcon, {}, Image::kManyColors, "quantized", 24, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes rgba;
    std::uint32_t side = 0;
    // The sizes decide which step can act: 32 is above the 16-pixel square and can be downsized,
    // 24 x 24 is 576 pixels and can be quantized, 16 x 16 is neither.
    switch (c.image) {
      case Image::kSingleColor:
        side = 32;
        rgba = testing::single_color_rgba(side, side);
        break;
      case Image::kManyColors:
        side = 24;
        rgba = testing::many_colors_rgba(side, side);
        break;
      case Image::kGray:
        side = 16;
        // i runs from 0 to 255, so each shade occurs exactly once and the cast never wraps. The
        // image thus has more than one colour and needs all 8 bits of gray.
        for (std::uint32_t i = 0; i < side * side; ++i) {
          const auto shade = static_cast<std::uint8_t>(i);
          rgba.insert(rgba.end(), {shade, shade, shade, 255});
        }
        break;
    }
    const ProcessedPng result = processed(testing::png_of_rgba(side, side, rgba), c.type, c.options);
    if (c.status == "quantized") {
      EXPECT_TRUE(is_quantized_status(result.status)) << result.status;
    } else {
      EXPECT_EQ(result.status, c.status);
    }
    const ReadPng read = read_png(result.data);
    EXPECT_EQ(read.width, c.width);
    // Colour types 0 and 4 are the two grayscale ones, without and with alpha.
    if (c.color_type == kNotGray) {
      EXPECT_NE(read.color_type, 0);
      EXPECT_NE(read.color_type, 4);
    } else if (c.color_type >= 0) {
      EXPECT_EQ(read.color_type, c.color_type);
    }
    // Type 6 is expected just from the banner quirk rows, where the bit depth of the input must
    // survive as well.
    if (c.color_type == 6) {
      EXPECT_EQ(read.bit_depth, 8);
    }
    // Pixels can be compared directly only when the colours were not quantized and the side is
    // unchanged; a downsized image is 16 wide against an input of 32.
    if (c.status != "quantized" && read.width == side) {
      EXPECT_EQ(read.rgba, rgba);
    }
  }
}

TEST(PngImageProcessor, KeepsTheStrippedInputWhenTheResultIsLargerUnlessTheTargetWasChosen) {
  // Noise already stored as small as the optimizer makes it without loss:
  // a 256-colour palette for it costs more than it saves.
  const ProcessedPng lossless =
      processed(testing::png_of_rgba(17, 17, testing::many_colors_rgba(17, 17, 7)), AssetType::kGenericTexture,
                {.color_quantization_target = ColorQuantizationTarget::kNone});
  // The rest of the test relies on this input being the optimizer's own output. A "Barely" status
  // would mean that it had not been reduced yet, and the size comparisons below would prove
  // nothing.
  ASSERT_EQ(lossless.status, kLossless);
  const Bytes input = lossless.data;

  const ProcessedPng chosen = processed(input, AssetType::kGenericTexture,
                                        {.color_quantization_target = ColorQuantizationTarget::kEightBitDepth});
  EXPECT_TRUE(is_quantized_status(chosen.status)) << chosen.status;
  // Guards the premise: if the palette version were not larger, the chosen depth would be kept
  // under the ordinary size rule and its exception would go untested.
  ASSERT_GT(chosen.data.size(), input.size());

  // 17 x 17 is 289 pixels, so the automatic target quantizes too, but it does not count as a
  // chosen bit depth. The larger result is dropped and the input comes back byte for byte, as it
  // holds no chunk to strip.
  const ProcessedPng automatic = processed(input);
  EXPECT_EQ(automatic.status, kBarely);
  EXPECT_EQ(automatic.data, input);

  // The stored input is the stripped one.
  Bytes with_text = input;
  const Bytes text = testing::png_chunk("tEXt", "Comment");
  // Offset 33 is the 8-byte signature plus an IHDR chunk of 4 length, 4 type, 13 data and 4 CRC
  // bytes.
  with_text.insert(with_text.begin() + 33, text.begin(), text.end());  // after the signature and IHDR
  const ProcessedPng stripped = processed(with_text);
  EXPECT_EQ(stripped.status, kBarely);
  EXPECT_EQ(stripped.data, input);
}

TEST(PngImageProcessor, StoresTheStrippedInputWhenTheTimeLimitLeftNoResult) {
  const Bytes input =
      testing::png_of_rgba(24, 24, testing::many_colors_rgba(24, 24), {testing::png_chunk("tEXt", "Comment")});
  // The explicit depth is tried as well because it normally keeps even a larger result; with no
  // result at all it must fall back in the same way.
  for (const auto target : {ColorQuantizationTarget::kAuto, ColorQuantizationTarget::kFourBitDepth}) {
    SCOPED_TRACE(std::string(color_quantization_target_name(target)));
    auto result = process(input, AssetType::kGenericTexture, {.color_quantization_target = target},
                          {.time_limit = ferncrest::TimeLimit{0, 0}});
    ASSERT_TRUE(result.has_value()) << result.error().text();
    EXPECT_EQ(result->status, kBarely);
    // The tEXt chunk of the input makes the stripped bytes differ from the raw ones. The limit of
    // 8192 merely has to be no smaller than the side of 24.
    EXPECT_EQ(result->data, *strip_and_validate_png(input, 8192));
  }
}

TEST(PngImageProcessor, ErrorTexts) {
  // 576 pixels are enough for the default target to quantize, without which the dithering level
  // would never reach libimagequant.
  const Bytes good = testing::png_of_rgba(24, 24, testing::many_colors_rgba(24, 24));
  // An IDAT that is no zlib stream.
  const Bytes broken_idat =
      testing::png_of_chunks({testing::png_chunk("IHDR", testing::ihdr_data(2, 2)),
                              testing::png_chunk("IDAT", "\x78\x01 not deflate data"), testing::png_chunk("IEND")});
  // Colour type 6 allows 8 or 16 bits, not 3. Stripping checks just the length and the dimensions
  // of IHDR, so the error comes from libspng when it reads the header, before the one-byte IDAT
  // matters.
  const Bytes bad_depth = testing::png_of_chunks({testing::png_chunk("IHDR", testing::ihdr_data(2, 2, 3, 6)),
                                                  testing::png_chunk("IDAT", "x"), testing::png_chunk("IEND")});
  struct Case {
    std::string name;
    Bytes input;
    PngFileOptions options;
    std::string text;
  };
  // The rows fail at successive stages: stripping, reading the header, decoding the rows,
  // quantizing. Not-a-number has its own row because it is neither below 0 nor above 1, so two
  // such comparisons would let it through.
  const Case cases[] = {
      {"empty", {}, {}, "Invalid PNG: The file is smaller than expected. Is it invalid or corrupt?"},
      {"bad bit depth", bad_depth, {}, "PNG decode error: " + std::string(spng_strerror(SPNG_EBIT_DEPTH))},
      {"undecodable data", broken_idat, {}, "PNG decode error: " + std::string(spng_strerror(SPNG_EIDAT_STREAM))},
      {"dithering not a number",
       good,
       {.color_quantization_dithering_level = std::nanf("")},
       "libimagequant optimization error: VALUE_OUT_OF_RANGE"},
      {"dithering above 1",
       good,
       {.color_quantization_dithering_level = 1.5f},
       "libimagequant optimization error: VALUE_OUT_OF_RANGE"},
      {"dithering below 0",
       good,
       {.color_quantization_dithering_level = -0.25f},
       "libimagequant optimization error: VALUE_OUT_OF_RANGE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = process(c.input, AssetType::kGenericTexture, c.options);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), c.text);
  }
  // The limits of the level are accepted.
  for (const float level : {0.0f, 1.0f}) {
    EXPECT_TRUE(is_quantized_status(
        processed(good, AssetType::kGenericTexture, {.color_quantization_dithering_level = level}).status));
  }
  // Built by hand instead of provoked by an input, so this covers the prefix and the unchanged
  // passing on of Ferncrest's text.
  EXPECT_EQ(ImageProcessingError(ImageProcessingError::FerncrestError{
                                     ferncrest::PngOptimizerError::other("Failed to optimize input data")})
                .text(),
            "FERNCREST optimization error: Failed to optimize input data");
}

TEST(PngImageProcessor, LibimagequantErrorNames) {
  const std::pair<int, std::string> names[] = {
      {99, "QUALITY_TOO_LOW"}, {100, "VALUE_OUT_OF_RANGE"}, {101, "OUT_OF_MEMORY"},   {102, "ABORTED"},
      {103, "INTERNAL_ERROR"}, {104, "BUFFER_TOO_SMALL"},   {105, "INVALID_POINTER"}, {106, "UNSUPPORTED"},
  };
  for (const auto& [code, name] : names) {
    // Goes through the variant rather than calling liq_error_name, so the prefix is covered
    // together with the names.
    EXPECT_EQ(ImageProcessingError(ImageProcessingError::LiqError{code}).text(),
              "libimagequant optimization error: " + name);
  }
}

TEST(DecodedPixelBudget, IsAQuarterOfTheAvailableMemoryButAtLeastOneGibibyte) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, kGiB}, {2 * kGiB, kGiB}, {4 * kGiB, kGiB}, {6 * kGiB, 6 * kGiB / 4}, {64 * kGiB, 16 * kGiB}};
  for (const auto& [available, budget] : cases) {
    // The lambda stands in for the system's facts, so the results do not depend on the machine. At
    // 4 GiB the quarter just equals the floor of 1 GiB; at 6 GiB it is 1.5 GiB and takes over.
    EXPECT_EQ(decoded_pixel_budget_bytes([&] { return SystemFacts{.available_memory_bytes = available}; }), budget)
        << available;
  }
  // The process-wide budget follows the real memory, so the floor is all that can be expected of
  // it.
  EXPECT_GE(decoded_pixel_budget().capacity(), kGiB);
}

// A permit that is not given back shows up here as a hang at the final acquire of all 5000, not as
// a failed expectation.
TEST(DecodedPixelBudget, ATextureWaitsForItsPixelsAndGivesThemBack) {
  const Bytes input = testing::png_of_rgba(32, 32, testing::many_colors_rgba(32, 32));
  // 32 x 32 RGBA pixels are 4096 bytes: more than this budget has left.
  WeightedSemaphore budget(5000);
  std::atomic<bool> done{false};
  // Leaves 4000 of the 5000 bytes, 96 short of what the texture needs.
  std::optional<WeightedSemaphore::Permit> other = budget.acquire(1000);
  std::thread worker([&] {
    EXPECT_TRUE(process(input, AssetType::kGenericTexture, {}, {.decoded_pixel_budget = &budget}).has_value());
    done = true;
  });
  // Gives the worker time to reach the budget. While `other` is held the worker cannot finish, so
  // a slow machine cannot make the next check fail.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(done);  // it runs once the other holder is gone
  // Has to come before join(), which would otherwise wait forever for a worker that is itself
  // waiting for these bytes.
  other.reset();
  worker.join();
  EXPECT_TRUE(done);
  // Everything was given back.
  auto all = budget.acquire(5000);
}

TEST(DecodedPixelBudget, ATextureLargerThanTheWholeBudgetFailsWithItsSize) {
  const Bytes input = testing::png_of_rgba(32, 32, testing::many_colors_rgba(32, 32));
  // One byte less than the 4096 needed. Waiting would never end here, since even an idle budget is
  // too small, so the processor has to return an error.
  WeightedSemaphore budget(4095);
  const auto result = process(input, AssetType::kGenericTexture, {}, {.decoded_pixel_budget = &budget});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text(),
            "The decoded texture would take 4096 bytes (32 x 32 pixels), more than the 4095 bytes of the "
            "decoded-pixel budget. More information: " +
                help_link("Too-big-PNG-help"));
  // The limit is inclusive: a texture that takes the whole budget still runs.
  WeightedSemaphore exact(4096);
  EXPECT_TRUE(process(input, AssetType::kGenericTexture, {}, {.decoded_pixel_budget = &exact}).has_value());
}

TEST(DecodedPixelBudget, PixelsTheImageDataNeverReachesTakeNoMemory) {
  // A header of 16384 x 16384 (1 GiB of pixels) over one byte of image data.
  const Bytes input =
      testing::png_of_chunks({testing::png_chunk("IHDR", testing::ihdr_data(16384, 16384)),
                              testing::png_chunk("IDAT", testing::idat_data(Bytes{0})), testing::png_chunk("IEND")});
  // Twice the pixels' size, so the texture gets its permit and the failure comes from decoding
  // rather than from TooLargeToDecode.
  WeightedSemaphore budget(std::uint64_t{2} << 30);
  // The final check allows a growth of 256 * 1024 KiB, a quarter of the gibibyte. Decoding
  // reserves the whole buffer but resizes it row by row, and the data ends within the first row,
  // so at most 16384 * 4 = 65536 bytes of it are filled.
  rusage before{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
  // The maximum is raised to the texture's own side, which is still accepted; a smaller one would
  // have the first check refuse the file before any decoding.
  const auto result = process(input, AssetType::kGenericTexture, {.maximum_width_and_height = 16384},
                              {.decoded_pixel_budget = &budget});
  rusage after{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text(), "PNG decode error: " + std::string(spng_strerror(SPNG_EIDAT_TOO_SHORT)));
  // The peak grew by far less than the pixels' gibibyte (ru_maxrss is in KiB).
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024);
}

}  // namespace
}  // namespace marrowkit

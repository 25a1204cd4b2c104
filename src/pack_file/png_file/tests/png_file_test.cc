/*
 * Feeds PngFile in-memory readers and checks what comes out of its result stream: one chunk with a
 * PNG that decodes to the input's pixels, or one error item that starts with "!PngFile|". The
 * png_file helper builds and processes in one step, and the tests then pull the items. The last
 * test stops at construction, where the asset type is checked.
 */
#include "src/pack_file/png_file/png_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/pack_file/png_file/tests/png_fixtures.h"
#include "src/util/help_link.h"
#include "src/util/internal_error.h"
#include "testing/pack_file_streams.h"

namespace marrowkit {
namespace {

using namespace std::string_literals;
using testing::Bytes;
using Items = std::vector<std::string>;

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The PngFile is a temporary that is gone when this returns, so the result must be usable without
// it: the tests read the stream only afterwards.
OptimizedPackFile png_file(std::unique_ptr<ByteReader> reader, const PngFileOptions& options = {}) {
  return PngFile({.reader = std::move(reader),
                  .size_hint = 100,
                  .asset_type = AssetType::kGenericTexture,
                  .options = options})
      .process();
}

TEST(PngFile, YieldsOneChunkAndEnds) {
  const Bytes input = testing::png_of_rgba(4, 4, testing::single_color_rgba(4, 4));
  OptimizedPackFile file = png_file(testing::reader_of(text_of(input), 7));
  EXPECT_EQ(file.canonical_extension, std::nullopt);
  EXPECT_TRUE(file.is_compressed);
  auto item = file.optimized_data->next();
  ASSERT_TRUE(item.has_value());
  // The pointer refers into item, which must therefore outlive every use of chunk.
  const auto* chunk = std::get_if<PackFileChunk>(&*item);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->status, "Optimized with no visible color loss");
  // Compares decoded pixels, not file bytes, since the optimizer is free to encode the same image
  // differently.
  EXPECT_EQ(testing::read_png(chunk->data.span()).rgba, testing::single_color_rgba(4, 4));
  EXPECT_FALSE(file.optimized_data->next().has_value());
}

TEST(PngFile, ErrorTexts) {
  const Bytes idat = testing::png_chunk("IDAT", "x");
  const Bytes iend = testing::png_chunk("IEND");
  // Twelve bytes instead of 13. png_chunk then writes a matching length and CRC, so the size is
  // the only thing wrong with the chunk.
  Bytes short_ihdr = testing::ihdr_data(4, 4);
  short_ihdr.pop_back();
  const std::string too_small = "!PngFile|Invalid PNG: The file is smaller than expected. Is it invalid or corrupt?";
  // The JPEG input needs its s suffix: without it the string would end at the first zero byte,
  // after 4 bytes, and be too small instead of lacking the signature.
  const std::pair<std::string, std::string> cases[] = {
      {"", too_small},
      {std::string(testing::kPngSignature.substr(0, 7)), too_small},
      {"\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01"s,
       "!PngFile|Invalid PNG: The expected PNG signature was not found. Textures must be encoded in PNG format"},
      {text_of(testing::png_of_chunks({testing::png_chunk("IHDR", short_ihdr), idat, iend})),
       "!PngFile|Invalid PNG: Unexpected size for IHDR chunk"},
      {text_of(testing::png_of_chunks({testing::png_chunk("IHDR", testing::ihdr_data(8193, 16)), idat, iend})),
       "!PngFile|Invalid PNG: The texture width or height exceeds the configured maximum size. More information: " +
           help_link("Too-big-PNG-help")},
  };
  for (const auto& [input, item] : cases) {
    EXPECT_EQ(testing::items_of(png_file(testing::reader_of(input))), Items{item});
  }
  // Four bytes alone would be too small for a PNG, but the read failure is what must be reported.
  EXPECT_EQ(testing::items_of(png_file(testing::failing_reader_of("\x89PNG"))),
            Items{"!PngFile|I/O error: " + testing::eio_text()});
}

TEST(PngFile, TakesOnlyTextureAssetTypes) {
  EXPECT_THROW(PngFile({.reader = testing::reader_of(""), .asset_type = AssetType::kGenericJson}), InternalError);
  for (const AssetType type :
       {AssetType::kPackIcon, AssetType::kBannerLayer, AssetType::kEyeLayer, AssetType::kAuxiliaryShaderTargetTexture,
        AssetType::kOptifineTexture, AssetType::kMtr3CustomGenericTexture, AssetType::kGenericTexture}) {
    EXPECT_NO_THROW(PngFile({.reader = testing::reader_of(""), .asset_type = type}));
  }
}

}  // namespace
}  // namespace marrowkit

// Small PNG files made in the tests: chunks with their CRCs, files of
// 8-bit RGBA pixels or of other formats' raw rows, a few images, and two
// readings of a PNG back into RGBA pixels: libspng's, with the chunk list,
// and the game's (stb_image).
#ifndef MARROWKIT_SRC_PACK_FILE_PNG_FILE_TESTS_PNG_FIXTURES_H_
#define MARROWKIT_SRC_PACK_FILE_PNG_FILE_TESTS_PNG_FIXTURES_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrowkit::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";

// Length, type, data and CRC.
Bytes png_chunk(std::string_view type, std::span<const std::uint8_t> data);
inline Bytes png_chunk(std::string_view type, std::string_view data = {}) {
  return png_chunk(type, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}
// The 13 data bytes of an IHDR chunk.
Bytes ihdr_data(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth = 8, std::uint8_t color_type = 6);
// A zlib stream of stored blocks of `rows` (each with its filter byte in
// front): an input that any optimization makes smaller.
Bytes idat_data(std::span<const std::uint8_t> filtered_rows);

// The signature followed by `chunks`.
Bytes png_of_chunks(const std::vector<Bytes>& chunks);

// A non-interlaced PNG of `raw` rows (`row_bytes` each, unfiltered) in the
// given format, with `ancillary` chunks between IHDR and IDAT (a PLTE
// among them for a palette).
Bytes png_of_rows(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth, std::uint8_t color_type,
                  std::span<const std::uint8_t> raw, std::size_t row_bytes, const std::vector<Bytes>& ancillary = {});
// An 8-bit RGBA PNG of `rgba`.
Bytes png_of_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                  const std::vector<Bytes>& ancillary = {});

// Images of 8-bit RGBA pixels.
Bytes single_color_rgba(std::uint32_t width, std::uint32_t height, std::uint32_t rgba_value = 0x336699FF);
// Smooth colours with noise, opaque: far more than 256 colours.
Bytes many_colors_rgba(std::uint32_t width, std::uint32_t height, unsigned seed = 1);
// Opaque black and white stripes.
Bytes two_colors_rgba(std::uint32_t width, std::uint32_t height);

struct ReadPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t color_type = 0;
  // Decoded as 8-bit RGBA, tRNS applied.
  Bytes rgba;
  // The chunk types in file order.
  std::vector<std::string> chunk_types;
  std::string error;  // libspng's text when it failed
};
ReadPng read_png(std::span<const std::uint8_t> png);

// The 8-bit RGBA pixels the game shows: stb_image's reading, which applies
// tRNS, ignores gAMA and checks no CRC. Empty when stb_image refuses it.
Bytes game_pixels(std::span<const std::uint8_t> png);

}  // namespace marrowkit::testing

#endif  // MARROWKIT_SRC_PACK_FILE_PNG_FILE_TESTS_PNG_FIXTURES_H_

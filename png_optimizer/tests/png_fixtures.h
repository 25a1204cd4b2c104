// Images and PNG files for the tests: generated images of every colour
// type and bit depth, a minimal PNG around given image data, and decoding
// with libspng.
#ifndef MARROWKIT_PNG_OPTIMIZER_TESTS_PNG_FIXTURES_H_
#define MARROWKIT_PNG_OPTIMIZER_TESTS_PNG_FIXTURES_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "png_optimizer/image_data.h"

namespace ferncrest::testing {

using Bytes = std::vector<std::uint8_t>;

// A colour type with the bit depths PNG allows for it.
struct Format {
  ColorType color_type;
  BitDepth bit_depth;
};
// Every valid (colour type, bit depth) pair; Indexed with a palette of as
// many entries as the depth holds (at most 256), some translucent.
std::vector<Format> all_formats();
std::string format_name(const Format& format);

// A non-interlaced image of smooth gradients, noise and runs, with zero
// padding bits. When the format has alpha, about a third of the pixels are
// fully transparent (with random colour) and some are translucent.
SharedImage generated_image(const Format& format, std::uint32_t width, std::uint32_t height, unsigned seed);

// The PNG file of the image with `idat` (a zlib stream of filtered rows)
// as its image data, as Ferncrest's writer lays it out.
Bytes minimal_png(const ImageData& image, std::span<const std::uint8_t> idat);

struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t color_type = 0;
  std::uint8_t interlace = 0;
  // Rows top to bottom, deinterlaced.
  Bytes pixels;
};
// libspng's decoding of `png` as `format` (SPNG_FMT_RAW: samples as stored,
// packed below 8 bits; SPNG_FMT_RGBA8 with tRNS applied); the text of
// libspng's error otherwise.
std::expected<DecodedPng, std::string> decode_png(std::span<const std::uint8_t> png, int format);

// The zlib-decompressed `stream`, which must hold at most `limit` bytes.
Bytes inflate_zlib(std::span<const std::uint8_t> stream, std::size_t limit);

}  // namespace ferncrest::testing

#endif  // MARROWKIT_PNG_OPTIMIZER_TESTS_PNG_FIXTURES_H_

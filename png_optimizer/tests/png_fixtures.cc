/*
 * Builds the inputs for the PNG tests and reads results back. all_formats supplies the formats,
 * and generated_image fills an image for one of them from a seeded generator, so equal arguments
 * give equal pixels. minimal_png puts a zlib stream made by the caller into a file, while
 * decode_png and inflate_zlib go the other way through libspng and libdeflate. The functions share
 * no state. Failures come back as values: an error text from decode_png, an empty vector from
 * inflate_zlib.
 */
#include "png_optimizer/tests/png_fixtures.h"

#include <libdeflate.h>
#include <spng.h>

#include <cctype>
#include <memory>
#include <random>

#include "png_optimizer/src/png/png_writer.h"

namespace ferncrest::testing {
namespace {

std::vector<Rgba8> test_palette(std::size_t size) {
  std::vector<Rgba8> palette;
  for (std::size_t i = 0; i < size; ++i) {
    // 37 is odd, so i * 37 + 11 modulo 256 gives 256 different reds, and no two entries of a
    // palette are equal. Entry 7 wraps from 270 to 14.
    const auto v = static_cast<std::uint8_t>(i * 37 + 11);
    // Alpha cycles through 0, 255 and 128 by index, so even the two-entry palette has a
    // transparent and an opaque colour.
    palette.push_back({v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(i * 5),
                       static_cast<std::uint8_t>(i % 3 == 0 ? 0 : (i % 3 == 1 ? 255 : 128))});
  }
  return palette;
}

}  // namespace

std::vector<Format> all_formats() {
  return {
      {Grayscale{}, BitDepth::kOne},
      {Grayscale{}, BitDepth::kTwo},
      {Grayscale{}, BitDepth::kFour},
      {Grayscale{}, BitDepth::kEight},
      {Grayscale{}, BitDepth::kSixteen},
      {Rgb{}, BitDepth::kEight},
      {Rgb{}, BitDepth::kSixteen},
      {Indexed{test_palette(2)}, BitDepth::kOne},
      {Indexed{test_palette(4)}, BitDepth::kTwo},
      {Indexed{test_palette(16)}, BitDepth::kFour},
      {Indexed{test_palette(256)}, BitDepth::kEight},
      {GrayscaleAlpha{}, BitDepth::kEight},
      {GrayscaleAlpha{}, BitDepth::kSixteen},
      {Rgba{}, BitDepth::kEight},
      {Rgba{}, BitDepth::kSixteen},
  };
}

std::string format_name(const Format& format) {
  std::string name = display_text(format.bit_depth) + "-bit " + display_text(format.color_type);
  for (char& c : name) {
    // The cast matters: std::isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

SharedImage generated_image(const Format& format, std::uint32_t width, std::uint32_t height, unsigned seed) {
  std::mt19937 random(seed);
  const unsigned depth = bits(format.bit_depth);
  const unsigned samples = channels(format.color_type);
  const bool alpha = has_alpha_channel(format.color_type);
  const auto* indexed = std::get_if<Indexed>(&format.color_type);
  // Indices stop at the last palette entry; other samples use the full range of the depth, such as
  // 0 to 15 for 4 bits.
  const unsigned max_sample = indexed ? static_cast<unsigned>(indexed->palette.size() - 1) : (1u << depth) - 1;
  const std::size_t row_bytes = (std::size_t{width} * samples * depth + 7) / 8;
  Bytes data(row_bytes * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::size_t bit = 0;
    std::uint8_t* row = &data[y * row_bytes];
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto kind = static_cast<unsigned>(random() % 6);
      const bool transparent = alpha && random() % 3 == 0;
      const bool translucent = alpha && !transparent && random() % 4 == 0;
      for (unsigned c = 0; c < samples; ++c) {
        unsigned value;
        if (alpha && c == samples - 1) {
          // The remainder by max_sample excludes max_sample itself, so a translucent 8-bit alpha
          // is 0 to 254.
          value = transparent ? 0 : (translucent ? static_cast<unsigned>(random()) % max_sample : max_sample);
        } else if (kind < 3) {
          value = ((x + y) * (c + 1) * 7 + (y / 3) * 13) % (max_sample + 1);  // gradient
        } else if (kind < 4) {
          value = (x / 4 + c) % (max_sample + 1);  // runs
        } else {
          value = static_cast<unsigned>(random()) % (max_sample + 1);  // noise
        }
        if (depth == 16) {
          row[bit / 8] = static_cast<std::uint8_t>(value >> 8);
          row[bit / 8 + 1] = static_cast<std::uint8_t>(value);
        } else if (depth == 8) {
          row[bit / 8] = static_cast<std::uint8_t>(value);
        } else {
          // Samples fill a byte from its high bits down: at 2 bits the second one shifts by 8 - 2
          // - 2 = 4. The OR relies on the buffer starting zeroed, which also leaves the padding
          // zero.
          row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | value << (8 - depth - bit % 8));
        }
        bit += depth;
      }
    }
  }
  return make_image(format.color_type, width, height, InterlaceMode::kNonInterlaced, format.bit_depth, std::move(data));
}

Bytes minimal_png(const ImageData& image, std::span<const std::uint8_t> idat) {
  return write_png(image, idat, {});
}

std::expected<DecodedPng, std::string> decode_png(std::span<const std::uint8_t> png, int format) {
  // The deleter frees the context on the early returns below.
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), &spng_ctx_free);
  auto fail = [](int code) { return std::unexpected(std::string(spng_strerror(code))); };
  if (int code = spng_set_png_buffer(context.get(), png.data(), png.size()); code != 0) return fail(code);
  spng_ihdr ihdr{};
  if (int code = spng_get_ihdr(context.get(), &ihdr); code != 0) return fail(code);
  std::size_t size = 0;
  if (int code = spng_decoded_image_size(context.get(), format, &size); code != 0) return fail(code);
  DecodedPng decoded{ihdr.width, ihdr.height, ihdr.bit_depth, ihdr.color_type, ihdr.interlace_method, Bytes(size)};
  const int flags = format == SPNG_FMT_RAW ? 0 : SPNG_DECODE_TRNS;
  if (int code = spng_decode_image(context.get(), decoded.pixels.data(), size, format, flags); code != 0) {
    return fail(code);
  }
  return decoded;
}

Bytes inflate_zlib(std::span<const std::uint8_t> stream, std::size_t limit) {
  const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  Bytes out(limit);
  std::size_t size = 0;
  // Output longer than `limit` fails too, so an empty result can mean failure as well as an empty
  // stream.
  if (libdeflate_zlib_decompress(decompressor.get(), stream.data(), stream.size(), out.data(), out.size(), &size) !=
      LIBDEFLATE_SUCCESS) {
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace ferncrest::testing

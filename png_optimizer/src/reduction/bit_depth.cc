/*
 * Changes the bit depth of samples in three directions: packed to 8 bits, 16 to 8 bits, and 8 bits
 * down to 1, 2 or 4. Gray samples are rescaled so that black and white keep their meaning, while
 * palette indexes keep their value. A transparent shade or colour is converted along with the
 * samples, or dropped where it has no counterpart. Each conversion returns null when it does not
 * apply, so callers must test the result.
 */
#include "png_optimizer/src/reduction/bit_depth.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "png_optimizer/src/png/scan_lines.h"
#include "src/util/internal_error.h"

namespace ferncrest {
namespace {

// `group` (d bits) repeated over 8 bits.
unsigned repeated(unsigned group, unsigned d) {
  // Indexed by d. The factors are the bit patterns 11111111, 01010101 and 00010001; only d = 1, 2
  // and 4 have a meaning.
  static constexpr unsigned kFactor[] = {0, 255, 85, 0, 17};
  return group * kFactor[d];
}

// A sample fits when its top d bits, repeated, give it back. 170 fits 2 bits, since 170 >> 6 is 2
// and 2 x 85 is 170, but not 1 bit, which would give 255.
bool fits(std::uint8_t sample, unsigned d) {
  return sample == 0 || sample == 255 || repeated(unsigned{sample} >> (8 - d), d) == sample;
}

std::optional<unsigned> packed_depth(const ImageData& image) {
  if (const auto* indexed = std::get_if<Indexed>(&image.color_type)) {
    // For a palette its size decides, not the indexes in use, so 5 entries need 4 bits. Indexes
    // are expected to lie below the palette size, as packing masks off higher bits.
    const std::size_t n = indexed->palette.size();
    if (n <= 2) return 1;
    if (n <= 4) return 2;
    if (n <= 16) return 4;
    return std::nullopt;
  }
  unsigned d = 1;
  for (const std::uint8_t sample : image.data) {
    // The depth only ever grows. Earlier samples need no second look, because a value that repeats
    // a group of d bits also repeats one of 2d bits. The samples 0, 85, 17 raise d from 1 to 2 to
    // 4.
    while (!fits(sample, d)) {
      d *= 2;
      if (d == 8) return std::nullopt;
    }
  }
  return d;
}

BitDepth bit_depth_of(unsigned d) {
  switch (d) {
    case 1:
      return BitDepth::kOne;
    case 2:
      return BitDepth::kTwo;
    case 4:
      return BitDepth::kFour;
    default:
      marrowkit::internal_error("Unexpected bit depth");
  }
}

// One byte for a 16-bit sample, or none when it does not narrow losslessly
// and scaling is off.
std::optional<std::uint8_t> narrowed(std::uint16_t sample, bool scale) {
  const auto high = static_cast<std::uint8_t>(sample >> 8);
  // Equal bytes mean the sample is high x 257, so one byte holds it exactly: 0xABAB becomes 0xAB.
  if (high == static_cast<std::uint8_t>(sample)) return high;
  if (!scale) return std::nullopt;
  // Rounds to the nearest 8-bit level: 0x1234 is 4660, which scales to 18.13 and becomes 18.
  const double scaled = std::round(sample * 255.0 / 65535.0);
  return static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0));
}

}  // namespace

SharedImage unpack_samples_to_8_bit(const ImageData& image) {
  const unsigned d = bits(image.bit_depth);
  if (d >= 8) return nullptr;
  const bool gray = std::holds_alternative<Grayscale>(image.color_type);
  const unsigned mask = (1u << d) - 1;
  // Gray values are stretched to the full range, so at 2 bits 3 becomes 3 x 85 = 255. Palette
  // indexes keep a factor of 1, or they would point at other entries.
  const unsigned widen = gray ? repeated(1, d) : 1;
  std::vector<std::uint8_t> data;
  data.reserve(std::size_t{image.width} * image.height);
  // Goes row by row because each row starts on a new byte; stopping at range.pixels leaves out the
  // padding bits.
  for_each_scan_line(image, [&](std::span<const std::uint8_t> row, const ScanLineRange& range) {
    for (std::uint32_t x = 0; x < range.pixels; ++x) {
      const std::size_t bit = std::size_t{x} * d;
      // The leftmost pixel sits in the highest bits. With d = 2 and x = 5, bit is 10, so byte 1 is
      // shifted right by 8 - 2 - 2 = 4.
      const unsigned sample = (unsigned{row[bit / 8]} >> (8 - d - bit % 8)) & mask;
      data.push_back(static_cast<std::uint8_t>(sample * widen));
    }
  });
  ColorType color_type = image.color_type;
  if (auto* grayscale = std::get_if<Grayscale>(&color_type); grayscale && grayscale->transparent_shade) {
    grayscale->transparent_shade = static_cast<std::uint16_t>(*grayscale->transparent_shade * widen);
  }
  return make_image(std::move(color_type), image.width, image.height, image.interlaced, BitDepth::kEight,
                    std::move(data));
}

SharedImage narrow_16_bit_samples(const ImageData& image, bool scale_16_bit) {
  if (image.bit_depth != BitDepth::kSixteen) return nullptr;
  const std::size_t samples = image.data.size() / 2;
  std::vector<std::uint8_t> data(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const auto sample = static_cast<std::uint16_t>(image.data[2 * i] << 8 | image.data[2 * i + 1]);
    const auto byte = narrowed(sample, scale_16_bit);
    // A single sample that does not narrow gives up the whole conversion; with scaling on this
    // does not happen.
    if (!byte) return nullptr;
    data[i] = *byte;
  }
  ColorType color_type = image.color_type;
  if (auto* grayscale = std::get_if<Grayscale>(&color_type); grayscale && grayscale->transparent_shade) {
    const auto shade = narrowed(*grayscale->transparent_shade, scale_16_bit);
    // With scaling off, a shade that does not narrow matches no pixel, since all samples have
    // passed the same test. Dropping it loses nothing.
    grayscale->transparent_shade = shade ? std::optional<std::uint16_t>(*shade) : std::nullopt;
  } else if (auto* rgb = std::get_if<Rgb>(&color_type); rgb && rgb->transparent_color) {
    const auto r = narrowed(rgb->transparent_color->r, scale_16_bit);
    const auto g = narrowed(rgb->transparent_color->g, scale_16_bit);
    const auto b = narrowed(rgb->transparent_color->b, scale_16_bit);
    // All three channels must narrow, or the transparent colour is dropped as a whole.
    rgb->transparent_color = r && g && b ? std::optional(Rgb16{*r, *g, *b}) : std::nullopt;
  }
  return make_image(std::move(color_type), image.width, image.height, image.interlaced, BitDepth::kEight,
                    std::move(data));
}

SharedImage pack_samples_to_low_bit_depth(const ImageData& image) {
  const bool gray = std::holds_alternative<Grayscale>(image.color_type);
  if (image.bit_depth != BitDepth::kEight || !(gray || std::holds_alternative<Indexed>(image.color_type))) {
    return nullptr;
  }
  const auto depth = packed_depth(image);
  if (!depth) return nullptr;
  const unsigned d = *depth;
  const unsigned per_byte = 8 / d;
  const unsigned mask = (1u << d) - 1;

  std::vector<std::uint8_t> packed;
  packed.reserve(image.data.size() / per_byte + image.height + 1);
  for_each_scan_line(image, [&](std::span<const std::uint8_t> row, const ScanLineRange&) {
    for (std::size_t i = 0; i < row.size(); i += per_byte) {
      unsigned byte = 0;
      for (unsigned k = 0; k < per_byte; ++k) {
        // The low d bits serve both types: they are the index itself, or for gray one copy of the
        // repeated group. Past the end of the row zeros fill the byte. At 2 bits the row 0, 85,
        // 170, 255, 85 packs into 27 and 64.
        const unsigned sample = i + k < row.size() ? row[i + k] & mask : 0;
        byte |= sample << (8 - d * (k + 1));
      }
      packed.push_back(static_cast<std::uint8_t>(byte));
    }
  });

  ColorType color_type = image.color_type;
  if (auto* grayscale = std::get_if<Grayscale>(&color_type); grayscale && grayscale->transparent_shade) {
    const unsigned shade = *grayscale->transparent_shade;
    // Takes the top d bits as the group and keeps it only if repeating it restores the shade.
    // Since the samples all fit this depth, a shade that does not cannot match any pixel and is
    // removed. At 2 bits shade 170 becomes 2, while 100 is dropped.
    const unsigned group = (shade & 0xFF) >> (8 - d);
    if (repeated(group, d) == shade) {
      grayscale->transparent_shade = static_cast<std::uint16_t>(group);
    } else {
      grayscale->transparent_shade.reset();
    }
  }
  return make_image(std::move(color_type), image.width, image.height, image.interlaced, bit_depth_of(d),
                    std::move(packed));
}

}  // namespace ferncrest

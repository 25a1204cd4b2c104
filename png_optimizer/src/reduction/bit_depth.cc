#include "png_optimizer/src/reduction/bit_depth.h"

#include <optional>

#include "png_optimizer/src/png/scan_lines.h"
#include "src/util/internal_error.h"

namespace ferncrest {
namespace {

// `group` (d bits) repeated over 8 bits.
unsigned repeated(unsigned group, unsigned d) {
  static constexpr unsigned kFactor[] = {0, 255, 85, 0, 17};
  return group * kFactor[d];
}

bool fits(std::uint8_t sample, unsigned d) {
  return sample == 0 || sample == 255 || repeated(sample >> (8 - d), d) == sample;
}

std::optional<unsigned> packed_depth(const ImageData& image) {
  if (const auto* indexed = std::get_if<Indexed>(&image.color_type)) {
    const std::size_t n = indexed->palette.size();
    if (n <= 2) return 1;
    if (n <= 4) return 2;
    if (n <= 16) return 4;
    return std::nullopt;
  }
  unsigned d = 1;
  for (const std::uint8_t sample : image.data) {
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

}  // namespace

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
        const unsigned sample = i + k < row.size() ? row[i + k] & mask : 0;
        byte |= sample << (8 - d * (k + 1));
      }
      packed.push_back(static_cast<std::uint8_t>(byte));
    }
  });

  ColorType color_type = image.color_type;
  if (auto* grayscale = std::get_if<Grayscale>(&color_type); grayscale && grayscale->transparent_shade) {
    const unsigned shade = *grayscale->transparent_shade;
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

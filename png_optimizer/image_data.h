// The decoded image model of Ferncrest: colour types with their payloads,
// bit depths, interlacing, and ImageData, the image every step works on.
//
// An ImageData is immutable once built and shared by reference counting
// (SharedImage): a step that changes an image builds a new one and drops
// its reference to the old one, so candidates and intermediate images
// never copy each other's pixels.
#ifndef MARROWKIT_PNG_OPTIMIZER_IMAGE_DATA_H_
#define MARROWKIT_PNG_OPTIMIZER_IMAGE_DATA_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ferncrest {

// One palette entry: red, green, blue, alpha.
struct Rgba8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// A transparent RGB colour, three 16-bit samples (only the low byte counts
// in an 8-bit image).
struct Rgb16 {
  std::uint16_t r = 0;
  std::uint16_t g = 0;
  std::uint16_t b = 0;
  friend bool operator==(const Rgb16&, const Rgb16&) = default;
};

// The five PNG colour types. Three carry a payload; two values are equal
// when their alternatives and payloads are equal.
struct Grayscale {
  std::optional<std::uint16_t> transparent_shade;
  friend bool operator==(const Grayscale&, const Grayscale&) = default;
};
struct Rgb {
  std::optional<Rgb16> transparent_color;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
struct Indexed {
  std::vector<Rgba8> palette;
  friend bool operator==(const Indexed&, const Indexed&) = default;
};
struct GrayscaleAlpha {
  friend bool operator==(const GrayscaleAlpha&, const GrayscaleAlpha&) = default;
};
struct Rgba {
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Alternatives in PNG order of their codes: 0, 2, 3, 4, 6.
using ColorType = std::variant<Grayscale, Rgb, Indexed, GrayscaleAlpha, Rgba>;

// Samples per pixel: 1, 3, 1, 2, 4.
unsigned channels(const ColorType& color_type);
// The IHDR colour type code: 0, 2, 3, 4 or 6.
std::uint8_t png_color_type_code(const ColorType& color_type);
bool has_alpha_channel(const ColorType& color_type);
// "Grayscale", "RGB", "Indexed (N colors)", "Grayscale + Alpha", "RGB + Alpha".
std::string display_text(const ColorType& color_type);
// The alternative's name, with the payload's field and value in braces for
// the first three.
std::string debug_text(const ColorType& color_type);

// Bits per sample; the value is the bit count.
enum class BitDepth : std::uint8_t { kOne = 1, kTwo = 2, kFour = 4, kEight = 8, kSixteen = 16 };

inline unsigned bits(BitDepth depth) {
  return static_cast<unsigned>(depth);
}
// "1", "2", "4", "8", "16".
std::string display_text(BitDepth depth);
// "One", "Two", "Four", "Eight", "Sixteen".
std::string debug_text(BitDepth depth);

enum class InterlaceMode : std::uint8_t { kNonInterlaced = 0, kAdam7 = 1 };

// "non-interlaced", "interlaced".
std::string display_text(InterlaceMode mode);

// One decoded image. `data` holds the unfiltered samples of all rows
// without filter-type bytes, each row starting on a byte boundary, rows
// top to bottom (pass after pass for an Adam7 image); 16-bit samples are
// stored most significant byte first.
struct ImageData {
  ColorType color_type;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  InterlaceMode interlaced = InterlaceMode::kNonInterlaced;
  BitDepth bit_depth = BitDepth::kEight;
  std::vector<std::uint8_t> data;
};

using SharedImage = std::shared_ptr<const ImageData>;

inline SharedImage make_image(ColorType color_type, std::uint32_t width, std::uint32_t height, InterlaceMode interlaced,
                              BitDepth bit_depth, std::vector<std::uint8_t> data) {
  return std::make_shared<const ImageData>(
      ImageData{std::move(color_type), width, height, interlaced, bit_depth, std::move(data)});
}

// Bit depth x channels.
unsigned bits_per_pixel(const ImageData& image);
// Channels x 2 at 16 bits, else channels: the byte distance that the row
// filters look back.
unsigned bytes_per_pixel(const ImageData& image);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_IMAGE_DATA_H_

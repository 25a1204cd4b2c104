/*
 * Walks whole pixel buffers to move an image between channel and palette form, or to drop colour
 * channels that repeat each other. The conversions read bytes by position, so they rely on the
 * caller passing a colour type and bit depth they can handle. Going to a palette takes two passes:
 * ColorIndex numbers the packed colours while the pixels turn into indices, then the colours are
 * unpacked into entries and reorder_palette sorts the result. The conversions share no state.
 */
#include "png_optimizer/src/reduction/color.h"

#include <algorithm>
#include <array>
#include <vector>

#include "png_optimizer/src/reduction/palette.h"

namespace ferncrest {
namespace {

constexpr Rgba8 kOpaqueBlack{0, 0, 0, 255};

// Up to 256 distinct colours of up to four bytes, numbered in order of
// first appearance: an open-addressing table, since every pixel of the
// image is looked up.
class ColorIndex {
 public:
  // The colour's index, a new one when it is new; none for a 257th colour.
  std::optional<std::uint8_t> index_of(std::uint32_t color) {
    std::size_t slot = hash(color);
    // At most 256 of the 1024 slots are ever filled, so a probe reaches either the colour or a
    // free slot and the loop ends.
    while (true) {
      Slot& entry = slots_[slot];
      if (!entry.used) {
        // Tested before the insertion, so the largest index given out is 255 and the cast below
        // cannot wrap. A colour already in a full table is still found.
        if (colors_.size() == 256) return std::nullopt;
        entry = {true, static_cast<std::uint8_t>(colors_.size()), color};
        colors_.push_back(color);
        return entry.index;
      }
      if (entry.color == color) return entry.index;
      slot = (slot + 1) % kSlots;
    }
  }
  // The colours in index order.
  const std::vector<std::uint32_t>& colors() const {
    return colors_;
  }

 private:
  static constexpr std::size_t kSlots = 1024;
  struct Slot {
    bool used = false;
    std::uint8_t index = 0;
    std::uint32_t color = 0;
  };
  // The product wraps modulo 2^32 and the shift keeps its top 10 bits, 0 to 1023. The shift and
  // kSlots belong together: changing one without the other leaves slots unused or runs past the
  // table.
  static std::size_t hash(std::uint32_t color) {
    return (color * 2654435761u) >> 22;
  }

  std::array<Slot, kSlots> slots_{};
  std::vector<std::uint32_t> colors_;
};

}  // namespace

SharedImage collapse_gray_channels(const ImageData& image) {
  const bool with_alpha = std::holds_alternative<Rgba>(image.color_type);
  const std::size_t sample = image.bit_depth == BitDepth::kSixteen ? 2 : 1;
  const std::size_t bpp = bytes_per_pixel(image);
  const std::size_t pixels = image.data.size() / bpp;
  const std::uint8_t* data = image.data.data();
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* pixel = data + p * bpp;
    if (!std::equal(pixel, pixel + sample, pixel + sample) || !std::equal(pixel, pixel + sample, pixel + 2 * sample)) {
      return nullptr;
    }
  }
  std::vector<std::uint8_t> gray;
  gray.reserve(pixels * (with_alpha ? 2 : 1) * sample);
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* pixel = data + p * bpp;
    // The third colour sample stands for all three, because alpha follows it directly and one copy
    // takes both: bytes 2 and 3 of an 8-bit RGBA pixel, bytes 4 to 7 of a 16-bit one.
    gray.insert(gray.end(), pixel + 2 * sample, pixel + (with_alpha ? 4 : 3) * sample);
  }
  ColorType color_type = GrayscaleAlpha{};
  if (const auto* rgb = std::get_if<Rgb>(&image.color_type)) {
    const auto& t = rgb->transparent_color;
    // A transparent colour that is not gray matches no pixel of an image that got this far, so
    // dropping it changes no pixel.
    color_type = Grayscale{t && t->r == t->g && t->g == t->b ? std::optional(t->r) : std::nullopt};
  }
  return make_image(std::move(color_type), image.width, image.height, image.interlaced, image.bit_depth,
                    std::move(gray));
}

SharedImage expand_palette_to_channels(const ImageData& image, bool reduce_grayscale) {
  const std::vector<Rgba8>& palette = std::get<Indexed>(image.color_type).palette;
  const bool gray = reduce_grayscale && std::all_of(palette.begin(), palette.end(),
                                                    [](const Rgba8& e) { return e.r == e.g && e.g == e.b; });
  const bool opaque = std::all_of(palette.begin(), palette.end(), [](const Rgba8& e) { return e.a == 255; });
  ColorType color_type = opaque ? (gray ? ColorType(Grayscale{}) : ColorType(Rgb{}))
                                : (gray ? ColorType(GrayscaleAlpha{}) : ColorType(Rgba{}));
  const std::size_t channel_count = channels(color_type);
  // The input has one byte a pixel, so the growth is pixels x (channels - 1). For RGBA, 6666
  // pixels add 19998 bytes and pass, 6667 add 20001 and do not; Grayscale adds nothing.
  if (image.data.size() * (channel_count - 1) > kMaxPaletteExpansionBytes) return nullptr;

  std::array<Rgba8, 256> entries;
  // With all 256 entries filled, the loop below can look up any byte without a range check. Opaque
  // black is gray and has alpha 255, so it fits whichever colour type the palette led to.
  entries.fill(kOpaqueBlack);
  std::copy_n(palette.begin(), std::min<std::size_t>(palette.size(), 256), entries.begin());
  std::vector<std::uint8_t> data;
  data.reserve(image.data.size() * channel_count);
  for (const std::uint8_t index : image.data) {
    const Rgba8& e = entries[index];
    if (gray) {
      data.push_back(e.b);
    } else {
      data.push_back(e.r);
      data.push_back(e.g);
      data.push_back(e.b);
    }
    if (!opaque) data.push_back(e.a);
  }
  return make_image(std::move(color_type), image.width, image.height, image.interlaced, BitDepth::kEight,
                    std::move(data));
}

SharedImage convert_to_palette(const ImageData& image) {
  const std::size_t bpp = channels(image.color_type);
  const std::size_t pixels = image.data.size() / bpp;
  const std::uint8_t* data = image.data.data();
  ColorIndex index;
  std::vector<std::uint8_t> indices(pixels);
  std::uint32_t last_color = 0;
  std::uint8_t last_index = 0;
  for (std::size_t p = 0; p < pixels; ++p) {
    std::uint32_t color = 0;
    // The first channel ends up highest: RGB 1, 2, 3 becomes 0x010203.
    for (std::size_t c = 0; c < bpp; ++c) color = color << 8 | data[p * bpp + c];
    // Runs of one colour skip the table. The first pixel has to be looked up regardless, since
    // last_color starts as 0, which is also a real colour such as RGB black.
    if (p == 0 || color != last_color) {
      const auto found = index.index_of(color);
      if (!found) return nullptr;
      last_color = color;
      last_index = *found;
    }
    indices[p] = last_index;
  }

  Indexed indexed;
  indexed.palette.reserve(index.colors().size());
  for (const std::uint32_t color : index.colors()) {
    // Undoes the packing above: for RGB, channels 0, 1 and 2 are shifted down by 16, 8 and 0 bits.
    const auto byte = [color, bpp](std::size_t c) { return static_cast<std::uint8_t>(color >> (8 * (bpp - 1 - c))); };
    Rgba8 entry;
    if (const auto* gray = std::get_if<Grayscale>(&image.color_type)) {
      const std::uint8_t v = byte(0);
      const bool clear = gray->transparent_shade && v == static_cast<std::uint8_t>(*gray->transparent_shade);
      entry = {v, v, v, static_cast<std::uint8_t>(clear ? 0 : 255)};
    } else if (std::holds_alternative<GrayscaleAlpha>(image.color_type)) {
      entry = {byte(0), byte(0), byte(0), byte(1)};
    } else if (const auto* rgb = std::get_if<Rgb>(&image.color_type)) {
      const auto& t = rgb->transparent_color;
      const bool clear = t && byte(0) == static_cast<std::uint8_t>(t->r) &&
                         byte(1) == static_cast<std::uint8_t>(t->g) && byte(2) == static_cast<std::uint8_t>(t->b);
      entry = {byte(0), byte(1), byte(2), static_cast<std::uint8_t>(clear ? 0 : 255)};
    } else {
      entry = {byte(0), byte(1), byte(2), byte(3)};
    }
    indexed.palette.push_back(entry);
  }
  ImageData unsorted{std::move(indexed), image.width,      image.height,
                     image.interlaced,   BitDepth::kEight, std::move(indices)};
  // nullptr means here that the palette is already in order, so the unsorted image is the result.
  if (SharedImage sorted = reorder_palette(unsorted)) return sorted;
  return std::make_shared<const ImageData>(std::move(unsorted));
}

}  // namespace ferncrest

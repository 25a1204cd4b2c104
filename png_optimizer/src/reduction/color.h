// Colour-type reductions: colour to gray, palette to channels, channels to
// palette. Each returns a new image, or nullptr when it does not apply.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_COLOR_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_COLOR_H_

#include <cstddef>

#include "png_optimizer/image_data.h"

namespace ferncrest {

// The most data that expand_palette_to_channels may add.
inline constexpr std::size_t kMaxPaletteExpansionBytes = 20000;

// RGB and RGBA images whose every pixel has red = green = blue become
// Grayscale (transparent shade: the transparent colour's red when it is
// gray) and GrayscaleAlpha; nullptr otherwise.
SharedImage collapse_gray_channels(const ImageData& image);

// 8-bit Indexed images: each index becomes its entry's channels (opaque
// black beyond the palette): Grayscale, GrayscaleAlpha (gray palettes, only
// with `reduce_grayscale`), RGB or RGBA as the whole palette allows.
// nullptr when that would add more than kMaxPaletteExpansionBytes.
SharedImage expand_palette_to_channels(const ImageData& image, bool reduce_grayscale);

// 8-bit Grayscale, GrayscaleAlpha, RGB and RGBA images of at most 256
// colours become 8-bit Indexed, the palette sorted as reorder_palette
// sorts it; pixels matching the transparent value get alpha 0. nullptr for
// more colours.
SharedImage convert_to_palette(const ImageData& image);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_COLOR_H_

// Palette reductions of 8-bit indexed images.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_PALETTE_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_PALETTE_H_

#include <cstdint>

#include "png_optimizer/image_data.h"

namespace ferncrest {

// alpha x 2^18 - (299 red + 587 green + 114 blue): one alpha step outweighs
// any colour difference.
std::int32_t palette_sort_key(const Rgba8& entry);

// The image with its palette sorted by palette_sort_key (stable:
// translucent entries first, then bright to dark) and its indices
// remapped; an index without an entry maps to 0. nullptr for anything but
// an 8-bit Indexed image, or when the order would not change.
SharedImage reorder_palette(const ImageData& image);

// 8-bit Indexed images with at least 2 entries: drops unused entries and
// merges equal ones (with `alpha_optimizations`, every entry of alpha 0
// counts as 0, 0, 0, 0), keeping the order of the lowest index using each
// colour; an index beyond the palette stands for opaque black. nullptr
// when no index moves and no entry goes.
SharedImage compact_palette(const ImageData& image, bool alpha_optimizations);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_PALETTE_H_

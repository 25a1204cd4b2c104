// Bit-depth reductions: packing 8-bit gray or palette samples into 1, 2 or
// 4 bits, unpacking such samples to 8 bits, and narrowing 16-bit samples.
// Each returns a new image, or nullptr when it does not apply; the input
// is never changed.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_BIT_DEPTH_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_BIT_DEPTH_H_

#include "png_optimizer/image_data.h"

namespace ferncrest {

// 8-bit Grayscale and Indexed images only: the smallest depth that holds
// every sample (for a palette, every index of its size: up to 2 entries 1
// bit, 4 entries 2 bits, 16 entries 4 bits; for gray, every sample must be
// a repeated pattern of that many bits). Each row starts on a byte
// boundary, its last byte padded with zero bits. A transparent shade that
// no packed sample can have is dropped.
SharedImage pack_samples_to_low_bit_depth(const ImageData& image);

// Images of bit depth 1, 2 or 4: one byte a sample, padding dropped. Gray
// samples (and the transparent shade) are widened to the full range (v x
// 255, 85 or 17); palette indices keep their value.
SharedImage unpack_samples_to_8_bit(const ImageData& image);

// 16-bit images: each sample becomes one byte. Without `scale_16_bit` only
// when every sample has two equal bytes (else nullptr); with it, any other
// sample s becomes round(s x 255 / 65535). A transparent value is narrowed
// the same way, and dropped without scaling when its bytes differ (no
// narrowed sample can equal it).
SharedImage narrow_16_bit_samples(const ImageData& image, bool scale_16_bit);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_BIT_DEPTH_H_

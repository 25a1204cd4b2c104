// Reductions of the alpha channel of GrayscaleAlpha and RGBA images (8 or
// 16 bits). A pixel is fully transparent when every byte of its alpha
// sample is 0, opaque when every byte is 255.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_ALPHA_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_ALPHA_H_

#include "png_optimizer/image_data.h"

namespace ferncrest {

// Every fully transparent pixel becomes all zero bytes; always a new
// image.
SharedImage zero_transparent_pixels(const ImageData& image);

// The image without its alpha channel (GrayscaleAlpha to Grayscale, RGBA
// to RGB), or nullptr when a pixel is neither opaque nor (with
// `alpha_optimizations`) fully transparent. With fully transparent pixels
// those get a colour v, v, v that no opaque pixel has, and v becomes the
// transparent shade or colour (v x 257 at 16 bits); nullptr when every v
// is taken.
SharedImage remove_alpha_channel(const ImageData& image, bool alpha_optimizations);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_REDUCTION_ALPHA_H_

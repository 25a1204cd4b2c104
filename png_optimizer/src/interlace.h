// Conversions between the non-interlaced layout and Adam7. Both build a
// new image with the same colour type, size and bit depth; padding bits
// at the ends of rows are written as zero.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_INTERLACE_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_INTERLACE_H_

#include "png_optimizer/image_data.h"

namespace ferncrest {

// `image` must be non-interlaced.
SharedImage interlace_adam7(const ImageData& image);
// `image` must be Adam7.
SharedImage deinterlace_adam7(const ImageData& image);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_INTERLACE_H_

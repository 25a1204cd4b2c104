// quantize_colors: the lossy palette reduction of a texture with
// libimagequant (speed 2, quality 0 to 100, gamma 0.45455), to at most 2,
// 4, 16 or 256 colours, with the given dithering level for the remapping.
// The image ends quantized: libimagequant's palette, one index byte a
// pixel, and the quality it reports; its RGBA pixels are released.
//
// Debian's libimagequant parallelizes with OpenMP. Each thread that
// quantizes runs it with one OpenMP thread, set on that thread before its
// first quantization, since the callers already run one texture per
// worker thread.
#ifndef MARROWKIT_SRC_PACK_FILE_PNG_FILE_COLOR_QUANTIZATION_H_
#define MARROWKIT_SRC_PACK_FILE_PNG_FILE_COLOR_QUANTIZATION_H_

#include <expected>

#include "src/options/file_options.h"
#include "src/pack_file/png_file/lazy_decoded_image.h"
#include "src/pack_file/png_file/png_file_error.h"

namespace marrowkit {

// The bits of a palette index for `target`: 1, 2, 4, 8, and 8 for auto;
// 0 for none.
unsigned quantization_bits(ColorQuantizationTarget target);

// `target` is not none; `image` is pending or decoded. A dithering level
// below 0, above 1 or not a number is the error VALUE_OUT_OF_RANGE. The
// errors are PngDecoding and LiqError.
std::expected<void, ImageProcessingError> quantize_colors(LazyDecodedImage& image, ColorQuantizationTarget target,
                                                          float dithering_level);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PNG_FILE_COLOR_QUANTIZATION_H_

// downsize_single_color: a texture whose pixels all have one colour (all
// four bytes) becomes a small square of that colour. The side is the
// largest power of two that divides the texture's smaller side, at most
// 16, so the game still scales it by a whole factor: 32 x 32 and 64 x 48
// become 16 x 16, 30 x 30 becomes 2 x 2, 31 x 40 becomes 1 x 1. A texture
// already no larger than that square, and every auxiliary shader target
// texture, is left alone without being decoded. Otherwise the image is
// decoded (and stays decoded for the steps that follow); the test stops
// at the first pixel that differs.
#ifndef MARROWKIT_SRC_PACK_FILE_PNG_FILE_SINGLE_COLOR_DOWNSIZING_H_
#define MARROWKIT_SRC_PACK_FILE_PNG_FILE_SINGLE_COLOR_DOWNSIZING_H_

#include <expected>

#include "src/pack_file/asset_type.h"
#include "src/pack_file/png_file/lazy_decoded_image.h"
#include "src/pack_file/png_file/png_file_error.h"

namespace marrowkit {

// Whether the image was downsized; the error is a decoding failure
// (PngDecoding). `image` is pending or decoded.
std::expected<bool, ImageProcessingError> downsize_single_color(LazyDecodedImage& image, AssetType asset_type);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PNG_FILE_SINGLE_COLOR_DOWNSIZING_H_

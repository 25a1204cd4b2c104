// LazyDecodedImage: a texture that is decoded only when a step needs its
// pixels. It starts pending, as a libspng context over the stripped PNG
// bytes with the IHDR read; decode() turns it into 8-bit RGBA pixels and
// frees the context; the quantization replaces the pixels by a palette and
// one index a pixel. Width and height are known in every state and fit in
// 16 bits (the first check bounds them).
//
// libspng results: 0 is success; any other code from -2 to 80 is returned
// as it is; a code outside that range is printed to standard error
// ("unknown spng error code: N") and returned as 1 (SPNG_EINVAL).
#ifndef MARROWKIT_SRC_PACK_FILE_PNG_FILE_LAZY_DECODED_IMAGE_H_
#define MARROWKIT_SRC_PACK_FILE_PNG_FILE_LAZY_DECODED_IMAGE_H_

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "png_optimizer/image_data.h"

namespace marrowkit {

class LazyDecodedImage {
 public:
  struct Decoded {
    // Red, green, blue, alpha; rows top to bottom without padding.
    std::vector<std::uint8_t> rgba;
  };
  struct Quantized {
    std::vector<ferncrest::Rgba8> palette;  // at most 256 entries
    std::vector<std::uint8_t> indices;      // one a pixel, rows top to bottom
    std::uint8_t quality = 0;               // 0 to 100, as libimagequant reports it
  };

  // Sets up libspng over `stripped`, which must stay alive and unchanged
  // until the image is decoded or dropped, and reads its IHDR. Ancillary
  // chunks (tRNS) are used whatever their CRCs, as the game uses them. The
  // error is a libspng code.
  static std::expected<LazyDecodedImage, int> open(std::span<const std::uint8_t> stripped);

  LazyDecodedImage(LazyDecodedImage&&) noexcept;
  LazyDecodedImage& operator=(LazyDecodedImage&&) noexcept;
  ~LazyDecodedImage();

  std::uint16_t width() const {
    return width_;
  }
  std::uint16_t height() const {
    return height_;
  }
  // The bytes of the image as 8-bit RGBA pixels.
  std::uint64_t rgba_size() const {
    return std::uint64_t{width_} * height_ * 4;
  }

  // The RGBA pixels, decoded first when pending: the stored samples with
  // tRNS applied and gAMA ignored, as the game shows them; null once
  // quantized. The error is a libspng code; out of memory (SPNG_EMEM)
  // when the pixels' buffer cannot be had. Memory is committed only for
  // the rows the image data reaches.
  std::expected<std::vector<std::uint8_t>*, int> decode();

  // Replaces the image by `rgba` pixels of the given size.
  void set_decoded(std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> rgba);
  // Replaces the pixels by their palette and indices (same size).
  void set_quantized(Quantized quantized);
  // The palette image, once quantized.
  Quantized* quantized() {
    return std::get_if<Quantized>(&state_);
  }

 private:
  struct Pending;
  using State = std::variant<std::unique_ptr<Pending>, Decoded, Quantized>;

  LazyDecodedImage(std::uint16_t width, std::uint16_t height, State state);
  // The pixels of a pending image, row by row.
  std::expected<std::vector<std::uint8_t>, int> decode_rows(Pending& pending) const;

  std::uint16_t width_;
  std::uint16_t height_;
  State state_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PNG_FILE_LAZY_DECODED_IMAGE_H_

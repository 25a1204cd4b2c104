// Fuzz target of the first steps of the PNG kind: the chunk stripping walk
// and libspng's set-up and decoding of what it kept. Inputs are capped at
// 64 KiB and textures at 1024 x 1024, so that a run finds faults instead
// of allocating large pixel buffers. Seeds: make-png-seeds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "src/pack_file/png_file/lazy_decoded_image.h"
#include "src/pack_file/png_file/strip_and_validate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMaximumInput = 64 * 1024;
  constexpr std::uint16_t kMaximumSide = 1024;
  if (size > kMaximumInput) return -1;
  auto stripped = marrowkit::strip_and_validate_png(std::span(data, size), kMaximumSide);
  if (!stripped) return 0;
  auto image = marrowkit::LazyDecodedImage::open(*stripped);
  if (!image) return 0;
  auto pixels = image->decode();
  if (pixels && (*pixels)->size() != image->rgba_size()) __builtin_trap();
  return 0;
}

// The first steps of the PNG kind on any file: the chunk stripping walk and
// libspng's set-up and decoding of what it kept (which, in fuzzing builds,
// ignores chunk checksums). Inputs are capped at 64 KiB and textures at
// 1024 x 1024, so that a run finds faults instead of allocating large
// pixel buffers. Properties: a refused file gets a message; the stripped
// file is the signature and whole chunks of the kept types, at most one
// IEND and that last, and stripping it again gives it back unchanged; an
// image that opens has the size its IHDR gives, within the maximum, and
// decodes to exactly its RGBA size.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/pack_file/png_file/lazy_decoded_image.h"
#include "src/pack_file/png_file/strip_and_validate.h"

namespace marrowkit {
namespace {

using fuzz::check;

constexpr std::size_t kMaximumInput = 64 * 1024;
constexpr std::uint16_t kMaximumSide = 1024;
constexpr std::array<std::string_view, 6> kKeptChunks = {"IHDR", "PLTE", "tRNS", "gAMA", "IDAT", "IEND"};

std::uint32_t be32(std::span<const std::uint8_t> bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Checks the stripped file's chunks; returns the IHDR's width and height
// when it has one.
std::optional<std::pair<std::uint32_t, std::uint32_t>> check_stripped(std::span<const std::uint8_t> stripped) {
  check(stripped.size() >= 8, "the stripped file keeps the signature");
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  for (std::span<const std::uint8_t> rest = stripped.subspan(8); !rest.empty();) {
    check(rest.size() >= 12, "the stripped file is whole chunks");
    const std::uint64_t length = std::uint64_t{be32(rest)} + 12;
    check(length <= rest.size(), "the stripped file is whole chunks");
    const std::string_view type = fuzz::as_text(rest.subspan(4, 4));
    check(std::ranges::find(kKeptChunks, type) != kKeptChunks.end(), "only the decoder's chunks are kept");
    if (type == "IHDR") {
      check(length == 25, "an IHDR holds 13 bytes");
      const std::uint32_t width = be32(rest.subspan(8));
      const std::uint32_t height = be32(rest.subspan(12));
      check(width <= kMaximumSide && height <= kMaximumSide, "a kept IHDR is within the maximum");
      if (!size) size.emplace(width, height);
    }
    rest = rest.subspan(static_cast<std::size_t>(length));
    check(type != "IEND" || rest.empty(), "nothing follows IEND");
  }
  return size;
}

}  // namespace
}  // namespace marrowkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  if (size > kMaximumInput) return -1;
  const auto stripped = strip_and_validate_png(std::span(data, size), kMaximumSide);
  if (!stripped) {
    check(!strip_validate_failure_text(stripped.error()).empty(), "a refused file gets a message");
    return 0;
  }
  const auto ihdr = check_stripped(*stripped);
  const auto again = strip_and_validate_png(*stripped, kMaximumSide);
  check(again.has_value() && *again == *stripped, "stripping the stripped file gives it back");

  auto image = LazyDecodedImage::open(*stripped);
  if (!image) return 0;
  check(ihdr.has_value() && image->width() == ihdr->first && image->height() == ihdr->second,
        "the image has the size of the first IHDR");
  auto pixels = image->decode();
  if (!pixels) return 0;
  check(*pixels != nullptr && (*pixels)->size() == image->rgba_size(), "a decoded image has its RGBA size");
  return 0;
}

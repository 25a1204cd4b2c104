/*
 * Copies the signature and the needed chunks of a PNG into a new buffer in one forward pass. Each
 * round reads an 8-byte chunk header, then either checks and copies the whole chunk or steps over
 * it by its length. The size limit is applied when IHDR comes by, so an oversized texture is
 * refused before anything is decoded. A refusal is an enum value, which a separate function turns
 * into its sentence.
 */
#include "src/pack_file/png_file/strip_and_validate.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "src/util/help_link.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<std::string_view, 6> kKeptChunks = {"IHDR", "PLTE", "tRNS", "gAMA", "IDAT", "IEND"};

// PNG integers are big-endian: 00 00 00 0D is 13. Each byte is widened before its shift, since a
// plain byte would be promoted to a signed int. The caller guarantees four bytes.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
         std::uint32_t{bytes[3]};
}

}  // namespace

std::string strip_validate_failure_text(StripValidateFailure failure) {
  switch (failure) {
    case StripValidateFailure::kTooSmall:
      return "The file is smaller than expected. Is it invalid or corrupt?";
    case StripValidateFailure::kNoSignature:
      return "The expected PNG signature was not found. Textures must be encoded in PNG format";
    case StripValidateFailure::kUnexpectedIhdrSize:
      return "Unexpected size for IHDR chunk";
    case StripValidateFailure::kTooBig:
      return "The texture width or height exceeds the configured maximum size. More information: " +
             help_link("Too-big-PNG-help");
  }
  internal_error("Unknown PNG validation failure");
}

std::expected<std::vector<std::uint8_t>, StripValidateFailure> strip_and_validate_png(
    std::span<const std::uint8_t> content, std::uint16_t maximum_width_and_height) {
  // Positions and lengths are 64-bit: a chunk length read from the file
  // (up to 2^32 - 1) plus its header and CRC cannot wrap around.
  const std::uint64_t length = content.size();
  // Comes before the comparison, which reads eight bytes of the content unconditionally.
  if (length < kSignature.size()) return std::unexpected(StripValidateFailure::kTooSmall);
  if (!std::equal(kSignature.begin(), kSignature.end(), content.begin())) {
    return std::unexpected(StripValidateFailure::kNoSignature);
  }

  std::vector<std::uint8_t> out;
  out.reserve(content.size());
  out.insert(out.end(), kSignature.begin(), kSignature.end());
  std::uint64_t position = kSignature.size();
  while (position < length) {
    // One to seven stray bytes where a header should start are refused, unless IEND has already
    // ended the walk.
    if (position + 8 > length) return std::unexpected(StripValidateFailure::kTooSmall);
    const auto header = content.subspan(static_cast<std::size_t>(position), 8);
    const std::uint64_t data_length = read_u32(header);
    const std::string_view type(reinterpret_cast<const char*>(header.data()) + 4, 4);
    if (std::ranges::find(kKeptChunks, type) != kKeptChunks.end()) {
      // Length and type, data, CRC: 8 + 13 + 4 = 25 bytes for an IHDR.
      const std::uint64_t chunk_length = 8 + data_length + 4;
      if (position + chunk_length > length) return std::unexpected(StripValidateFailure::kTooSmall);
      const auto chunk = content.subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(chunk_length));
      if (type == "IHDR") {
        // Checked first, so that the width at offset 8 and the height at offset 12 surely lie
        // inside the chunk.
        if (data_length != 13) return std::unexpected(StripValidateFailure::kUnexpectedIhdrSize);
        const std::uint32_t width = read_u32(chunk.subspan(8));
        const std::uint32_t height = read_u32(chunk.subspan(12));
        // A side equal to the maximum passes: with 8192 configured, 8192 is kept and 8193 refused.
        if (width > maximum_width_and_height || height > maximum_width_and_height) {
          return std::unexpected(StripValidateFailure::kTooBig);
        }
      }
      out.insert(out.end(), chunk.begin(), chunk.end());
    }
    // Steps over header, data and CRC, so an IHDR at 8 leads to 33. After a dropped chunk this may
    // land beyond the end, which simply ends the loop.
    position += data_length + 12;
    if (type == "IEND") break;
  }
  return out;
}

}  // namespace marrowkit

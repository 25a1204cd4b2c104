// strip_and_validate_png: the first check of a texture. It walks the
// chunks of a PNG file and keeps only those the decoder needs (IHDR, PLTE,
// tRNS, gAMA, IDAT and IEND, byte for byte with their CRCs), so that every
// ancillary chunk is dropped without being looked at. The kept chunks must
// lie inside the file; a dropped one may run past its end. Nothing after
// IEND is read; a file without IEND is walked to its end. The walk does no
// decoding: CRCs and chunk order are the decoder's business.
#ifndef MARROWKIT_SRC_PACK_FILE_PNG_FILE_STRIP_AND_VALIDATE_H_
#define MARROWKIT_SRC_PACK_FILE_PNG_FILE_STRIP_AND_VALIDATE_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace marrowkit {

enum class StripValidateFailure {
  // Shorter than a signature, or a chunk header or kept chunk past the end.
  kTooSmall,
  kNoSignature,
  // An IHDR chunk whose length is not 13.
  kUnexpectedIhdrSize,
  // An IHDR width or height above the configured maximum.
  kTooBig,
};

// "The file is smaller than expected. Is it invalid or corrupt?", ...
std::string strip_validate_failure_text(StripValidateFailure failure);

// The signature and the kept chunks of `content`, or why it is refused.
std::expected<std::vector<std::uint8_t>, StripValidateFailure> strip_and_validate_png(
    std::span<const std::uint8_t> content, std::uint16_t maximum_width_and_height);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PNG_FILE_STRIP_AND_VALIDATE_H_

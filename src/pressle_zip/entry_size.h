// The 32-bit running size of a ZIP entry's data: ZIP records hold sizes of
// at most 2^32 - 1 bytes (the local header carries no ZIP64 field).
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_ENTRY_SIZE_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_ENTRY_SIZE_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>

#include "src/pressle_zip/pressle_zip_error.h"

namespace marrowkit {

// Adds a chunk of `chunk_size` bytes to `size`: a chunk that alone does not
// fit 32 bits is ValueOffLimits, a sum above 2^32 - 1 is FileTooBig; on
// failure `size` keeps its value.
inline std::expected<void, PressleZipError> add_chunk_to_entry_size(std::uint32_t& size, std::size_t chunk_size) {
  if (chunk_size > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(PressleZipError::value_off_limits());
  const std::uint64_t sum = std::uint64_t{size} + chunk_size;
  if (sum > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(PressleZipError::file_too_big());
  size = static_cast<std::uint32_t>(sum);
  return {};
}

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_ENTRY_SIZE_H_

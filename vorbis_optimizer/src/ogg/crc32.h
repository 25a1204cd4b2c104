// The CRC-32 of Ogg pages: polynomial 0x04C11DB7, most significant bit
// first, initial value 0, no final inversion.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_CRC32_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_CRC32_H_

#include <cstdint>
#include <span>

namespace sablewren {

// Continues `crc` over `bytes`; start with 0.
std::uint32_t ogg_crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_CRC32_H_

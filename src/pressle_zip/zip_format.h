// What the writer's records and the previous-ZIP reader agree on at the
// byte level: the record signatures, the "version made by" that
// obfuscation spoofs, and the little-endian fields. The field readers do
// not check bounds: the caller has the bytes.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_ZIP_FORMAT_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_ZIP_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace marrowkit {

inline constexpr std::uint32_t kLocalFileHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralDirectoryHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kZip64EndRecordSignature = 0x06064B50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;

inline constexpr std::uint16_t kSpoofedVersionMadeBy = 0x031E;

inline std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(u16_at(bytes, at)) | static_cast<std::uint32_t>(u16_at(bytes, at + 2)) << 16;
}
inline std::uint64_t u64_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint64_t>(u32_at(bytes, at)) | static_cast<std::uint64_t>(u32_at(bytes, at + 4)) << 32;
}

// Writes the low `width` bytes of `value` to out[0, width), least
// significant first.
inline void put_le(std::uint64_t value, std::size_t width, std::uint8_t* out) {
  for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_ZIP_FORMAT_H_

// What the writer's records, the obfuscation engine and the previous-ZIP
// reader agree on at the byte level: the record signatures and sizes, the
// date field of entries without a processing time, the compression methods, the marks that obfuscation leaves (and the
// reader checks against the run's settings), and the little-endian fields. The field readers do not check bounds: the
// caller has the bytes.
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

// The fixed parts of the records, and the ZIP64 extra field of a central
// directory header (its ID, its length and the local header offset).
inline constexpr std::size_t kLocalFileHeaderFixedSize = 30;
inline constexpr std::size_t kCentralDirectoryHeaderFixedSize = 46;
inline constexpr std::size_t kZip64ExtraFieldSize = 12;
inline constexpr std::uint16_t kZip64ExtraFieldId = 0x0001;
inline constexpr std::size_t kZip64EndRecordSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;
inline constexpr std::size_t kEndRecordSize = 22;
// A 32-bit field whose value stands in a ZIP64 record or extra field.
inline constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;

// The date field of entries without a stored processing time: MS-DOS
// time 00:00:00 in the low half, date 1980-01-01 in the high half. The
// previous-ZIP reader takes it for "no processing time", never decrypts it.
inline constexpr std::uint32_t kFixedDateField = 0x00210000;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;

// The "version made by" of the records this program writes without
// obfuscation. Only this program writes it with these forms, so a previous
// ZIP that carries it is one of ours written without obfuscation.
inline constexpr std::uint16_t kVersionMadeBy = 45;

// Obfuscation's marks: the "version made by" of every record that has one,
// the end record's disk number, the mask over each central directory
// header's CRC-32, and the length of the prefix before the first record
// (by which every offset is lowered) when size-increasing obfuscation is on.
// The version made by alone is no mark: 0x031E is also what Info-ZIP's zip
// writes on Unix ("3.0, Unix"). The end record's disk number is: ordinary
// archives have disk 0.
inline constexpr std::uint16_t kSpoofedVersionMadeBy = 0x031E;
inline constexpr std::uint16_t kObfuscatedDiskNumber = 0xFFFF;
inline constexpr std::uint32_t kObfuscationCrcMask = 0x6B5D13A9;
inline constexpr std::uint64_t kZipPrefixSize = 4;
// What the bent fields can hold: a tuned central directory header's disk
// number has this bit set; a blanked one may carry this uncompressed size;
// a tuned local header adds 1 to this many to each size; tuned end records
// add 1 to this many to the entry counts.
inline constexpr std::uint16_t kTunedDiskNumberBit = 0x8000;
inline constexpr std::uint32_t kBlankedUncompressedSize = 0xFFFFFF7F;
inline constexpr std::uint32_t kTunedSizeIncreaseMax = 8;
inline constexpr std::uint64_t kTunedEntryCountIncreaseMax = 7;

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

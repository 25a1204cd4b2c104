/*
 * Computes the page checksum four bytes at a time from tables built at compile time, then finishes
 * the last bytes singly. The return value is the bare register, so a caller can pass it back in to
 * checksum data held in pieces.
 */
#include "vorbis_optimizer/src/ogg/crc32.h"

#include <array>

namespace sablewren {
namespace {

// Four tables for slicing by four bytes: tables[k][b] is the CRC of byte b
// followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 4> make_tables() {
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte << 24;
    // Byte 1 starts as 0x01000000, reaches the top bit after seven shifts, and the eighth leaves
    // 0x04C11DB7.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000'0000u) != 0 ? (crc << 1) ^ 0x04C1'1DB7u : crc << 1;
    tables[0][byte] = crc;
  }
  for (std::size_t k = 1; k < 4; ++k) {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      const std::uint32_t previous = tables[k - 1][byte];
      tables[k][byte] = (previous << 8) ^ tables[0][previous >> 24];
    }
  }
  return tables;
}

constexpr auto kTables = make_tables();

}  // namespace

std::uint32_t ogg_crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  for (; i + 4 <= bytes.size(); i += 4) {
    crc ^= static_cast<std::uint32_t>(bytes[i]) << 24 | static_cast<std::uint32_t>(bytes[i + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[i + 2]) << 8 | bytes[i + 3];
    // The register's top byte has three more bytes after it, hence table 3; the lowest has none,
    // hence table 0.
    crc =
        kTables[3][crc >> 24] ^ kTables[2][(crc >> 16) & 0xFF] ^ kTables[1][(crc >> 8) & 0xFF] ^ kTables[0][crc & 0xFF];
  }
  for (; i < bytes.size(); ++i) crc = (crc << 8) ^ kTables[0][(crc >> 24) ^ bytes[i]];
  return crc;
}

}  // namespace sablewren

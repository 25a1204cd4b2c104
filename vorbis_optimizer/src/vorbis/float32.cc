/*
 * Converts packed codebook floats to doubles by arithmetic, and back by regrouping the double's
 * own IEEE 754 bits.
 */
#include "vorbis_optimizer/src/vorbis/float32.h"

#include <bit>
#include <cmath>

namespace sablewren {

double float32_unpack(std::uint32_t packed) {
  const double mantissa = static_cast<double>(packed & 0x1F'FFFFu);
  const int exponent = static_cast<int>((packed >> 21) & 0x3FFu);
  const double value = std::ldexp(mantissa, exponent - 788);
  return (packed & 0x8000'0000u) != 0 ? -value : value;
}

std::uint32_t float32_pack(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto sign = static_cast<std::uint32_t>(bits >> 63);
  const auto biased_exponent = static_cast<std::int64_t>((bits >> 52) & 0x7FF);
  // A double's bias is 1023 and the packed mantissa's top bit weighs 2^20, so the offset is 1023 +
  // 20 - 788 = 255: 1.0 gets exponent 768.
  std::int64_t exponent = biased_exponent - 255;
  if (exponent < 0) exponent = 0;
  if (exponent > 1023) exponent = 1023;
  // Restores the leading 1 that a double leaves implicit.
  const auto mantissa = static_cast<std::uint32_t>((1u << 20) | ((bits >> 32) & 0xF'FFFFu));
  return (sign << 31) | (static_cast<std::uint32_t>(exponent) << 21) | mantissa;
}

}  // namespace sablewren

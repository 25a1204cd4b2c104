// The packed floats of Vorbis I codebooks: a 21-bit mantissa (bits 0 to
// 20), a 10-bit exponent biased by 788 (bits 21 to 30) and a sign bit.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_FLOAT32_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_FLOAT32_H_

#include <cstdint>

namespace sablewren {

// The value of a packed float, exact in double precision.
double float32_unpack(std::uint32_t packed);

// The packed form of a value that float32_unpack produced: the same bits
// for a packed float whose mantissa had its top bit set, the normalized
// bits of the same value otherwise. Zero packs as mantissa 2^20 with
// exponent field 0 (2^-768), the nearest value the normalized form holds.
std::uint32_t float32_pack(double value);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_FLOAT32_H_

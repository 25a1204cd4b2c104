// The serial numbers of the output streams: stream i gets base + i * step
// (wrapping at 2^32). With random serials, five random bytes move the base
// (the first four, little-endian, added to it) and pick an odd step of 1
// to 31 (the fifth): from the operating system's secure source, or, when
// it fails, a xoshiro256++ generator seeded through SplitMix64 with the
// nanoseconds since the Unix epoch.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_STREAM_SERIALS_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_STREAM_SERIALS_H_

#include <cstdint>
#include <span>

namespace sablewren {

struct StreamSerials {
  std::uint32_t base = 0;
  std::uint32_t step = 1;

  std::uint32_t serial(std::uint64_t index) const {
    return static_cast<std::uint32_t>(base + index * step);
  }
};

// Fills `out` with secure random bytes; false when the source failed.
using RandomSource = bool (*)(std::span<std::uint8_t> out);

// The operating system's source (getrandom, without blocking).
bool os_random_bytes(std::span<std::uint8_t> out);

// Logs a warning when `source` fails and the fallback generator is used.
StreamSerials make_stream_serials(std::uint32_t first_serial, bool random, RandomSource source = os_random_bytes);

// The fallback's five bytes: the low five bytes of one xoshiro256++
// output, its state the first four SplitMix64 outputs from `seed`.
void fallback_random_bytes(std::uint64_t seed, std::span<std::uint8_t, 5> out);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_STREAM_SERIALS_H_

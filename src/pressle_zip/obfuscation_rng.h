// The pseudo-random draws of ZIP obfuscation: one Xoshiro128+ generator per
// thread, seeded on the thread's first draw from the 64-bit seed that the
// drawing operation supplies (two SplitMix64 outputs give the four state
// words); later draws on that thread continue its sequence and ignore their
// seed. Not for anything that needs unpredictability.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_OBFUSCATION_RNG_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_OBFUSCATION_RNG_H_

#include <array>
#include <cstdint>

namespace marrowkit {

// SplitMix64: advances `state` and returns the next output.
std::uint64_t splitmix64_next(std::uint64_t& state);

class Xoshiro128Plus {
 public:
  // s0, s1 = low and high half of the first SplitMix64 output from `seed`,
  // s2, s3 those of the second; an all-zero state becomes the seed 0 state.
  static Xoshiro128Plus from_seed(std::uint64_t seed);

  std::uint32_t next();
  const std::array<std::uint32_t, 4>& state() const {
    return s_;
  }

 private:
  std::array<std::uint32_t, 4> s_{};
};

// One draw from the calling thread's generator, seeding it with `seed`
// when the thread has none yet.
std::uint32_t obfuscation_draw(std::uint64_t seed);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_OBFUSCATION_RNG_H_

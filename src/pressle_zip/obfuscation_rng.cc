#include "src/pressle_zip/obfuscation_rng.h"

#include <bit>
#include <optional>

namespace marrowkit {

std::uint64_t splitmix64_next(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Xoshiro128Plus Xoshiro128Plus::from_seed(std::uint64_t seed) {
  Xoshiro128Plus generator;
  const std::uint64_t z1 = splitmix64_next(seed);
  const std::uint64_t z2 = splitmix64_next(seed);
  generator.s_ = {static_cast<std::uint32_t>(z1), static_cast<std::uint32_t>(z1 >> 32), static_cast<std::uint32_t>(z2),
                  static_cast<std::uint32_t>(z2 >> 32)};
  // next() only adds, XORs, shifts and rotates, so a state of four zeros would yield 0 forever.
  if (generator.s_ == std::array<std::uint32_t, 4>{}) return from_seed(0);
  return generator;
}

std::uint32_t Xoshiro128Plus::next() {
  const std::uint32_t result = s_[0] + s_[3];
  const std::uint32_t t = s_[1] << 9;
  // The order matters, as later lines use words already updated. From {1, 2, 3, 4} the result is 5
  // and the new state {7, 0, 1026, 12288}.
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = std::rotl(s_[3], 11);
  return result;
}

std::uint32_t obfuscation_draw(std::uint64_t seed) {
  thread_local std::optional<Xoshiro128Plus> generator;
  if (!generator) generator = Xoshiro128Plus::from_seed(seed);
  return generator->next();
}

}  // namespace marrowkit

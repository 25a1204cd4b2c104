// Ff1: the FF1 format-preserving cipher of NIST SP 800-38G over AES-128.
// It maps a numeral string (digits below `radix`, the first digit most
// significant) to another string of the same length and radix, keyed by the
// AES key and a tweak of any byte length.
//
// Limits, checked on every call (a violation is an internal error, since
// callers use fixed lengths): 2 <= radix <= 65536, radix^n >= 1000000, and
// radix^ceil(n/2) <= 2^96, which keeps every intermediate number within 128
// bits (at most 16 bytes of pseudo-random output per round). That covers
// the 32-digit binary strings of ZIP date fields with room to spare.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_FF1_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_FF1_H_

#include <cstdint>
#include <span>
#include <vector>

#include "src/pressle_zip/aes128.h"

namespace marrowkit {

using Ff1Digit = std::uint16_t;

class Ff1 {
 public:
  Ff1(std::span<const std::uint8_t, 16> key, std::uint32_t radix);

  std::uint32_t radix() const {
    return radix_;
  }

  std::vector<Ff1Digit> encrypt(std::span<const std::uint8_t> tweak, std::span<const Ff1Digit> x) const;
  std::vector<Ff1Digit> decrypt(std::span<const std::uint8_t> tweak, std::span<const Ff1Digit> x) const;

 private:
  std::vector<Ff1Digit> crypt(std::span<const std::uint8_t> tweak, std::span<const Ff1Digit> x, bool encrypting) const;

  Aes128 aes_;
  std::uint32_t radix_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_FF1_H_

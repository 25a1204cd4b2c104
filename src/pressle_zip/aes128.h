// Aes128: an AES-128 encryption key schedule (nettle) that encrypts single
// 16-byte blocks. The schedule is wiped when the object is destroyed; the
// key is never exposed again after construction.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_AES128_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_AES128_H_

#include <nettle/aes.h>

#include <array>
#include <cstdint>
#include <span>

namespace marrowkit {

using AesBlock = std::array<std::uint8_t, 16>;

class Aes128 {
 public:
  explicit Aes128(std::span<const std::uint8_t, 16> key);
  ~Aes128();
  Aes128(const Aes128&) = default;
  Aes128& operator=(const Aes128&) = default;

  AesBlock encrypt(const AesBlock& block) const;

 private:
  aes128_ctx context_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_AES128_H_

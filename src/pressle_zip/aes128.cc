/*
 * Wraps nettle's AES-128: the constructor expands the key once, and encrypt() reuses that schedule
 * for each block.
 */
#include "src/pressle_zip/aes128.h"

#include <string.h>

namespace marrowkit {

Aes128::Aes128(std::span<const std::uint8_t, 16> key) {
  aes128_set_encrypt_key(&context_, key.data());
}

Aes128::~Aes128() {
  // A plain memset of a dying object may be optimized away; explicit_bzero is not.
  explicit_bzero(&context_, sizeof(context_));
}

AesBlock Aes128::encrypt(const AesBlock& block) const {
  AesBlock out;
  aes128_encrypt(&context_, out.size(), out.data(), block.data());
  return out;
}

}  // namespace marrowkit

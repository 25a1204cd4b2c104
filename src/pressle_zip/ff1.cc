/*
 * Runs a ten-round Feistel network over digit strings, with a CBC-MAC built from AES-128 as its
 * round function. encrypt and decrypt both go through crypt, where they differ only in the order
 * of the rounds, the half fed to the MAC, and adding or subtracting the result. In each round one
 * half becomes a number, is packed as bytes behind the tweak and round number, and the MAC output
 * shifts the other half modulo a power of the radix.
 */
#include "src/pressle_zip/ff1.h"

#include <algorithm>
#include <bit>
#include <string>

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

using u128 = unsigned __int128;

constexpr u128 kMaxHalfModulus = u128{1} << 96;

// radix^m, or 0 when it exceeds 2^96.
u128 bounded_power(std::uint32_t radix, std::size_t m) {
  u128 power = 1;
  for (std::size_t i = 0; i < m; ++i) {
    // The power is at most 2^96 before this step and the radix at most 2^16, so the product cannot
    // overflow and the limit test sees its true value.
    power *= radix;
    if (power > kMaxHalfModulus) return 0;
  }
  return power;
}

std::size_t bit_length(u128 value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  const auto low = static_cast<std::uint64_t>(value);
  return static_cast<std::size_t>(high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low));
}

// NUM_radix: the first digit is the most significant.
u128 number_of(std::span<const Ff1Digit> digits, std::uint32_t radix) {
  u128 value = 0;
  for (const Ff1Digit digit : digits) value = value * radix + digit;
  return value;
}

// STR^m_radix.
void digits_of(u128 value, std::uint32_t radix, std::span<Ff1Digit> out) {
  // Filling from the end keeps the first digit most significant and pads small values with leading
  // zeros: 5 in radix 2 over four digits gives 0, 1, 0, 1.
  for (std::size_t i = out.size(); i-- > 0;) {
    out[i] = static_cast<Ff1Digit>(value % radix);
    value /= radix;
  }
}

void put_big_endian(u128 value, std::span<std::uint8_t> out) {
  for (std::size_t i = out.size(); i-- > 0;) {
    out[i] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

}  // namespace

Ff1::Ff1(std::span<const std::uint8_t, 16> key, std::uint32_t radix) : aes_(key), radix_(radix) {
  if (radix < 2 || radix > 65536) internal_error("FF1 radix out of range: " + std::to_string(radix));
}

std::vector<Ff1Digit> Ff1::encrypt(std::span<const std::uint8_t> tweak, std::span<const Ff1Digit> x) const {
  return crypt(tweak, x, true);
}

std::vector<Ff1Digit> Ff1::decrypt(std::span<const std::uint8_t> tweak, std::span<const Ff1Digit> x) const {
  return crypt(tweak, x, false);
}

std::vector<Ff1Digit> Ff1::crypt(std::span<const std::uint8_t> tweak, std::span<const Ff1Digit> x,
                                 bool encrypting) const {
  const std::size_t n = x.size();
  const std::size_t u = n / 2;
  const std::size_t v = n - u;
  // v is u or u + 1, so modulus_v is never the smaller one and testing it alone for 0 covers both
  // halves.
  const u128 modulus_u = bounded_power(radix_, u);
  const u128 modulus_v = bounded_power(radix_, v);
  if (modulus_v == 0) internal_error("FF1 numeral string too long: " + std::to_string(n));
  const bool long_enough = modulus_v >= 1000000 || modulus_u * modulus_v >= 1000000;  // no overflow: both small
  if (!long_enough) internal_error("FF1 numeral string too short: " + std::to_string(n));
  if (tweak.size() > 0xFFFFFFFFu) internal_error("FF1 tweak too long");
  for (const Ff1Digit digit : x) {
    if (digit >= radix_) internal_error("FF1 digit out of range");
  }

  const std::size_t t = tweak.size();
  // For 32 binary digits each half has 16, so modulus_v is 65536, its largest number 65535 takes
  // 16 bits, b is 2 and d is 8.
  const std::size_t b = (bit_length(modulus_v - 1) + 7) / 8;
  const std::size_t d = 4 * ((b + 3) / 4) + 4;  // at most 16 since b <= 12

  // P, the fixed first block, and its CBC-MAC state.
  AesBlock p = {1,
                2,
                1,
                static_cast<std::uint8_t>(radix_ >> 16),
                static_cast<std::uint8_t>(radix_ >> 8),
                static_cast<std::uint8_t>(radix_),
                10,
                static_cast<std::uint8_t>(u)};
  put_big_endian(n, std::span(p).subspan(8, 4));
  put_big_endian(t, std::span(p).subspan(12, 4));
  const AesBlock mac_of_p = aes_.encrypt(p);

  // Q = T || 0^((-t-b-1) mod 16) || [i] || [NUM(B)]^b; only its last
  // b + 1 bytes change from round to round.
  const std::size_t q_length = (t + b + 1 + 15) / 16 * 16;
  std::vector<std::uint8_t> q(q_length, 0);
  std::copy(tweak.begin(), tweak.end(), q.begin());
  const std::span<std::uint8_t> q_round = std::span(q).subspan(q_length - b - 1);

  std::vector<Ff1Digit> a(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(u));
  std::vector<Ff1Digit> bb(x.begin() + static_cast<std::ptrdiff_t>(u), x.end());

  for (int step = 0; step < 10; ++step) {
    const int i = encrypting ? step : 9 - step;
    // Encryption feeds B forward, decryption recovers it from A.
    const std::vector<Ff1Digit>& fed = encrypting ? bb : a;
    q_round[0] = static_cast<std::uint8_t>(i);
    put_big_endian(number_of(fed, radix_), q_round.subspan(1));

    // P is the same in every round, so each MAC resumes from its encrypted block instead of
    // computing it again.
    AesBlock r = mac_of_p;
    for (std::size_t offset = 0; offset < q_length; offset += 16) {
      for (std::size_t k = 0; k < 16; ++k) r[k] ^= q[offset + k];
      r = aes_.encrypt(r);
    }
    u128 y = 0;
    for (std::size_t k = 0; k < d; ++k) y = (y << 8) | r[k];

    // The halves trade places each round, so their lengths alternate when n is odd; after ten
    // rounds a has u digits again.
    const std::size_t m = i % 2 == 0 ? u : v;
    const u128 modulus = i % 2 == 0 ? modulus_u : modulus_v;
    const u128 y_reduced = y % modulus;
    std::vector<Ff1Digit> c(m);
    if (encrypting) {
      digits_of((number_of(a, radix_) + y_reduced) % modulus, radix_, c);
      a = std::move(bb);
      bb = std::move(c);
    } else {
      // Adding the modulus first keeps the unsigned difference from wrapping below 0, which would
      // give a wrong remainder for a radix that is not a power of two.
      digits_of((number_of(bb, radix_) + modulus - y_reduced) % modulus, radix_, c);
      bb = std::move(a);
      a = std::move(c);
    }
  }
  a.insert(a.end(), bb.begin(), bb.end());
  return a;
}

}  // namespace marrowkit

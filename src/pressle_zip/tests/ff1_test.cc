/*
 * Checks the FF1 cipher against known input and output pairs, by round trips over random binary
 * strings, and at the limits of what it accepts. Text and hex from the sample table are first
 * turned into digit and byte vectors, the form that encrypt and decrypt take. The radix is fixed
 * when the cipher is built, while the tweak is passed with each call and must be the same for both
 * directions.
 */
#include "src/pressle_zip/ff1.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

constexpr std::array<std::uint8_t, 16> kSampleKey = {0x2B, 0x7E, 0x15, 0x16, 0x28, 0xAE, 0xD2, 0xA6,
                                                     0xAB, 0xF7, 0x15, 0x88, 0x09, 0xCF, 0x4F, 0x3C};

// Digits above 9 are lowercase letters: 'a' gives 10 and 'i' gives 18.
std::vector<Ff1Digit> digits_from(const std::string& text) {
  std::vector<Ff1Digit> digits;
  for (const char c : text) digits.push_back(static_cast<Ff1Digit>(c <= '9' ? c - '0' : c - 'a' + 10));
  return digits;
}

// Two characters make one byte, so "3938" gives 0x39, 0x38. Empty text gives an empty tweak.
std::vector<std::uint8_t> bytes_from_hex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The published FF1 samples 1 to 3 (AES-128) of NIST SP 800-38G.
TEST(Ff1, MatchesPublishedAes128Samples) {
  struct Sample {
    std::uint32_t radix;
    std::string tweak_hex;
    std::string plaintext;
    std::string ciphertext;
  };
  const Sample samples[] = {
      {10, "", "0123456789", "2433477484"},
      {10, "39383736353433323130", "0123456789", "6124200773"},
      {36, "3737373770717273373737", "0123456789abcdefghi", "a9tv40mll9kdu509eum"},
  };
  for (const Sample& s : samples) {
    const Ff1 cipher(kSampleKey, s.radix);
    const auto tweak = bytes_from_hex(s.tweak_hex);
    EXPECT_EQ(cipher.encrypt(tweak, digits_from(s.plaintext)), digits_from(s.ciphertext)) << s.plaintext;
    EXPECT_EQ(cipher.decrypt(tweak, digits_from(s.ciphertext)), digits_from(s.plaintext)) << s.ciphertext;
  }
}

TEST(Ff1, BinaryRoundTripOverRandomValuesAndTweaks) {
  std::mt19937_64 random(20141222);
  std::array<std::uint8_t, 16> key;
  for (auto& byte : key) byte = static_cast<std::uint8_t>(random());
  const Ff1 cipher(key, 2);
  std::set<std::vector<Ff1Digit>> outputs;
  for (std::size_t round = 0; round < 500; ++round) {
    // Tweak lengths cycle through 0 to 8 bytes, the empty tweak included.
    std::vector<std::uint8_t> tweak(round % 9);
    for (auto& byte : tweak) byte = static_cast<std::uint8_t>(random());
    std::vector<Ff1Digit> x(32);
    for (auto& digit : x) digit = static_cast<Ff1Digit>(random() & 1);
    const auto y = cipher.encrypt(tweak, x);
    ASSERT_EQ(y.size(), 32u);
    for (const Ff1Digit digit : y) ASSERT_LE(digit, 1);
    EXPECT_EQ(cipher.decrypt(tweak, y), x);
    outputs.insert(y);
  }
  EXPECT_GT(outputs.size(), 495u);  // a permutation of random inputs: practically no repeats
}

TEST(Ff1, RejectsStringsOutsideItsLimits) {
  const Ff1 cipher(kSampleKey, 2);
  const std::vector<std::uint8_t> tweak;
  EXPECT_THROW(cipher.encrypt(tweak, std::vector<Ff1Digit>(19)), InternalError);  // 2^19 < 10^6
  // 2^20 = 1048576 is the first power of two that reaches 10^6, so 20 binary digits are the
  // shortest accepted string.
  EXPECT_NO_THROW(cipher.encrypt(tweak, std::vector<Ff1Digit>(20)));
  EXPECT_NO_THROW(cipher.encrypt(tweak, std::vector<Ff1Digit>(192)));
  EXPECT_THROW(cipher.encrypt(tweak, std::vector<Ff1Digit>(194)), InternalError);
  // The length is fine here, but the digit 2 does not exist in radix 2: each digit must be below
  // the radix.
  EXPECT_THROW(cipher.encrypt(tweak, std::vector<Ff1Digit>(32, 2)), InternalError);
}

}  // namespace
}  // namespace marrowkit

/*
 * Turns a processing time into an encrypted 32-bit field and back. sanitize reduces the time to
 * half-second steps, spreads them over 32 binary digits, encrypts these with the entry's CRC-32 as
 * tweak and packs them again; desanitize runs the same path backwards and checks the top bit. The
 * key depends on both the build's derivation key and the system ID, so changing either makes
 * existing fields unreadable. process() shares one cipher across the process.
 */
#include "src/pressle_zip/system_time_sanitizer.h"

#include <string.h>

#include <span>
#include <string>

#include "src/pressle_zip/aes128.h"
#include "src/pressle_zip/system_id.h"
#include "src/util/build_config.h"
#include "src/util/internal_error.h"
#include "src/util/run_once.h"

namespace marrowkit {
namespace {

// Key of the key derivation, a build setting (MARROWKIT_PRESSLE_TIME_KEY).
// Every build that must read the ZIPs of another keeps the same value.
constexpr std::array<std::uint8_t, 16> kDerivationKey = MARROWKIT_BUILD_PRESSLE_TIME_KEY_BYTES;

// The same instant as kPressleTimeEpoch, in milliseconds since 1970; the two must agree. Changing
// it would shift every time already stored in a ZIP.
constexpr std::int64_t kEpochMillisecondsSince1970 = 1419206400000;

std::array<std::uint8_t, 16> derive_key(Uint128 system_id) {
  AesBlock block;
  for (std::size_t i = 0; i < 16; ++i) block[i] = static_cast<std::uint8_t>(system_id >> (8 * i));
  AesBlock key = Aes128(kDerivationKey).encrypt(block);
  // The block holds the system ID in the clear. explicit_bzero is used because the compiler may
  // drop a plain memset of a buffer that is not read again.
  explicit_bzero(block.data(), block.size());
  return key;
}

Ff1 make_cipher(Uint128 system_id) {
  std::array<std::uint8_t, 16> key = derive_key(system_id);
  Ff1 cipher(key, 2);
  explicit_bzero(key.data(), key.size());
  return cipher;
}

std::array<std::uint8_t, 4> tweak_of(std::uint32_t crc32) {
  return {static_cast<std::uint8_t>(crc32), static_cast<std::uint8_t>(crc32 >> 8),
          static_cast<std::uint8_t>(crc32 >> 16), static_cast<std::uint8_t>(crc32 >> 24)};
}

// Inverse of numeral_string: digit i becomes bit i. `digits` must hold at least 32 entries, as the
// indexing is not checked.
std::uint32_t value_of(std::span<const Ff1Digit> digits) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 32; ++i) value |= static_cast<std::uint32_t>(digits[i] & 1) << i;
  return value;
}

}  // namespace

std::string_view system_time_sanitization_error_text(SystemTimeSanitizationError error) {
  switch (error) {
    case SystemTimeSanitizationError::kTooFarBackInPast:
      return "The time is too far back in past";
    case SystemTimeSanitizationError::kTooFarIntoTheFuture:
      return "The time is too far into the future";
    case SystemTimeSanitizationError::kInvalidStickParityBit:
      return "Invalid stick parity bit. Did the system ID or Marrowkit build change?";
  }
  internal_error("unknown SystemTimeSanitizationError");
}

SystemTimeSanitizer::SystemTimeSanitizer(Uint128 system_id) : cipher_(make_cipher(system_id)) {}

const SystemTimeSanitizer& SystemTimeSanitizer::process() {
  static RunOnce<SystemTimeSanitizer, std::string> cell;
  const auto& result = cell.get([]() -> std::expected<SystemTimeSanitizer, std::string> {
    try {
      return SystemTimeSanitizer(SystemId::get().id);
    } catch (const InternalError& error) {
      // The failure becomes a stored text rather than an exception leaving the cell, so each later
      // call raises the same message without another search for an ID.
      return std::unexpected(std::string(error.what()));
    }
  });
  if (!result) internal_error(result.error());
  return *result;
}

std::expected<std::uint32_t, SystemTimeSanitizationError> SystemTimeSanitizer::plain_value(SystemTime time) {
  // Checked before the subtraction, so since_1970 is never negative and the divisions below round
  // down rather than towards zero.
  if (time < kUnixEpochSystemTime) return std::unexpected(SystemTimeSanitizationError::kTooFarBackInPast);
  const std::int64_t since_1970 = time - kUnixEpochSystemTime;
  // SystemTime counts 100 ns ticks. 14192064007512345 ticks since 1970 give 1419206400 s and
  // 7512345 ticks over, hence 1419206400751 ms; that is 751 ms past the epoch, or step 1.
  const std::int64_t milliseconds = since_1970 / 10000000 * 1000 + since_1970 % 10000000 / 10000;
  if (milliseconds < kEpochMillisecondsSince1970) {
    return std::unexpected(SystemTimeSanitizationError::kTooFarBackInPast);
  }
  const std::int64_t steps = (milliseconds - kEpochMillisecondsSince1970) / 500;
  // The largest step count that leaves bit 31 clear; one more would set the check bit and be
  // refused on reading.
  if (steps > 0x7FFFFFFF) return std::unexpected(SystemTimeSanitizationError::kTooFarIntoTheFuture);
  return static_cast<std::uint32_t>(steps);
}

SystemTime SystemTimeSanitizer::time_of_plain_value(std::uint32_t value) {
  // The cast makes the product 64-bit. In 32 bits, 500 x value would wrap after 8589934 steps,
  // about 50 days past the epoch.
  return kUnixEpochSystemTime + (kEpochMillisecondsSince1970 + 500 * static_cast<std::int64_t>(value)) * 10000;
}

std::array<Ff1Digit, 32> SystemTimeSanitizer::numeral_string(std::uint32_t value) {
  std::array<Ff1Digit, 32> digits;
  for (std::size_t i = 0; i < 32; ++i) digits[i] = static_cast<Ff1Digit>((value >> i) & 1);
  return digits;
}

std::expected<std::uint32_t, SystemTimeSanitizationError> SystemTimeSanitizer::sanitize(SystemTime time,
                                                                                        std::uint32_t crc32) const {
  const auto plain = plain_value(time);
  if (!plain) return std::unexpected(plain.error());
  // The tweak ties the field to the entry's content: desanitize must be given the same true,
  // unmasked CRC-32, or it decrypts to an unrelated value.
  return value_of(cipher_.encrypt(tweak_of(crc32), numeral_string(*plain)));
}

std::expected<SystemTime, SystemTimeSanitizationError> SystemTimeSanitizer::desanitize(std::uint32_t field,
                                                                                       std::uint32_t crc32) const {
  const std::uint32_t plain = value_of(cipher_.decrypt(tweak_of(crc32), numeral_string(field)));
  // Passing this test does not prove that the key and CRC-32 were right, but it does keep the
  // value within the 31 bits that time_of_plain_value expects.
  if ((plain & 0x80000000u) != 0) return std::unexpected(SystemTimeSanitizationError::kInvalidStickParityBit);
  return time_of_plain_value(plain);
}

}  // namespace marrowkit

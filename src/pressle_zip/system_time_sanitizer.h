// SystemTimeSanitizer: the encrypted processing time ("pressle time") kept
// in the 32-bit date field of each ZIP entry. A time becomes the number of
// whole half-seconds since 2014-12-22T00:00:00Z in bits 0 to 30, bit 31 being
// a check bit that is always 0 (the stick parity bit); the 32 bits are
// encrypted with FF1 (radix 2, the field's bit i as digit i) over AES-128,
// the entry's CRC-32 in little-endian order being the tweak. The FF1 key is
// the AES-128 encryption, under the configured derivation key, of the system ID written
// least significant byte first. A field decrypted under another key or tweak
// has its check bit set about half of the time.
//
// Representable: 2014-12-22T00:00:00Z up to, but excluding,
// 2048-12-30T13:37:04Z. Sanitizing is deterministic; desanitize(sanitize(t))
// is t rounded down to a half-second step after the epoch.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_SYSTEM_TIME_SANITIZER_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_SYSTEM_TIME_SANITIZER_H_

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>

#include "src/pressle_zip/ff1.h"
#include "src/pressle_zip/uuid_text.h"
#include "src/util/system_time.h"

namespace marrowkit {

// 2014-12-22T00:00:00Z, the first time a date field can hold.
inline constexpr SystemTime kPressleTimeEpoch = 130636800000000000;

enum class SystemTimeSanitizationError {
  kTooFarBackInPast,
  kTooFarIntoTheFuture,
  kInvalidStickParityBit,
};

std::string_view system_time_sanitization_error_text(SystemTimeSanitizationError error);

class SystemTimeSanitizer {
 public:
  // A cipher keyed by the given system ID.
  explicit SystemTimeSanitizer(Uint128 system_id);

  // The process's cipher, keyed by SystemId::get() and built on first use.
  // Throws InternalError, on this and every later call, when no system ID
  // could be found.
  static const SystemTimeSanitizer& process();

  std::expected<std::uint32_t, SystemTimeSanitizationError> sanitize(SystemTime time, std::uint32_t crc32) const;
  std::expected<SystemTime, SystemTimeSanitizationError> desanitize(std::uint32_t field, std::uint32_t crc32) const;

  // The plain value of a time before encryption: half-seconds since the
  // epoch, bit 31 clear.
  static std::expected<std::uint32_t, SystemTimeSanitizationError> plain_value(SystemTime time);
  // The time a plain value (bit 31 clear) stands for.
  static SystemTime time_of_plain_value(std::uint32_t value);
  // The numeral string of a 32-bit value: digit i is bit i.
  static std::array<Ff1Digit, 32> numeral_string(std::uint32_t value);

 private:
  Ff1 cipher_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_SYSTEM_TIME_SANITIZER_H_

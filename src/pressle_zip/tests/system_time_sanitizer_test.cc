/*
 * Checks the conversion of a timestamp to an encrypted 32-bit field and back. A time becomes a
 * count of half seconds since the Pressle epoch, which must fit in 31 bits, and is then enciphered
 * under a key that depends on the system ID, with the CRC-32 as tweak. Decryption needs the same
 * ID and CRC-32; with others, a parity check catches about half of the attempts and the rest yield
 * some other time.
 */
#include "src/pressle_zip/system_time_sanitizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "src/pressle_zip/system_id.h"
#include "src/util/build_config.h"

namespace marrowkit {
namespace {

// SystemTime counts units of 100 ns, so half a second, the resolution of the field, is 5000000.
constexpr SystemTime kSecond = 10000000;
constexpr Uint128 kSystemId = (Uint128{0x0011223344556677ull} << 64) | 0x8899AABBCCDDEEFFull;

using Error = SystemTimeSanitizationError;

TEST(SystemTimeSanitizer, ErrorTexts) {
  EXPECT_EQ(system_time_sanitization_error_text(Error::kTooFarBackInPast), "The time is too far back in past");
  EXPECT_EQ(system_time_sanitization_error_text(Error::kTooFarIntoTheFuture), "The time is too far into the future");
  EXPECT_EQ(system_time_sanitization_error_text(Error::kInvalidStickParityBit),
            "Invalid stick parity bit. Did the system ID or Marrowkit build change?");
}

TEST(SystemTimeSanitizer, TimeBoundaries) {
  // Seconds from 2014-12-22T00:00:00Z to 2048-12-30T13:37:03Z.
  constexpr SystemTime kLastSecond = (std::int64_t{0x7FFFFFFF} / 2) * kSecond;
  struct Case {
    const char* name;
    SystemTime time;
    // The count of half seconds since the epoch, or the error that both plain_value and sanitize
    // must report.
    std::expected<std::uint32_t, Error> plain;
  };
  // The rows sit on both sides of each limit. The last valid second is 0x7FFFFFFF / 2 =
  // 1073741823; its second half gives 1073741823 * 2 + 1 = 0x7FFFFFFF, the largest 31-bit value.
  // One unit before the epoch must be an error: a plain truncating division of -1 by 5000000 would
  // give 0 and pass for the epoch itself.
  const Case cases[] = {
      {"2014-12-22T00:00:00Z", kPressleTimeEpoch, 0},
      {"2014-12-22T00:00:00.4999999Z", kPressleTimeEpoch + 4999999, 0},
      {"2014-12-22T00:00:00.5Z", kPressleTimeEpoch + 5000000, 1},
      {"2014-12-21T23:59:59.9999999Z", kPressleTimeEpoch - 1, std::unexpected(Error::kTooFarBackInPast)},
      {"1969-12-31T23:59:59Z", kUnixEpochSystemTime - kSecond, std::unexpected(Error::kTooFarBackInPast)},
      {"1970-01-01T00:00:00Z", kUnixEpochSystemTime, std::unexpected(Error::kTooFarBackInPast)},
      {"1601-01-01T00:00:00Z", 0, std::unexpected(Error::kTooFarBackInPast)},
      {"2048-12-30T13:37:03.5Z", kPressleTimeEpoch + kLastSecond + 5000000, 0x7FFFFFFF},
      {"2048-12-30T13:37:03.9999999Z", kPressleTimeEpoch + kLastSecond + kSecond - 1, 0x7FFFFFFF},
      {"2048-12-30T13:37:04Z", kPressleTimeEpoch + kLastSecond + kSecond, std::unexpected(Error::kTooFarIntoTheFuture)},
      {"largest time", INT64_MAX, std::unexpected(Error::kTooFarIntoTheFuture)},
  };
  const SystemTimeSanitizer sanitizer(kSystemId);
  for (const Case& c : cases) {
    EXPECT_EQ(SystemTimeSanitizer::plain_value(c.time), c.plain) << c.name;
    const auto field = sanitizer.sanitize(c.time, 0x12345678);
    if (c.plain) {
      ASSERT_TRUE(field.has_value()) << c.name;
      // Compared with the time of the plain value, not with c.time, because the part below half a
      // second is lost.
      EXPECT_EQ(sanitizer.desanitize(*field, 0x12345678), SystemTimeSanitizer::time_of_plain_value(*c.plain)) << c.name;
    } else {
      EXPECT_EQ(field.error(), c.plain.error()) << c.name;
    }
  }
  EXPECT_EQ(SystemTimeSanitizer::time_of_plain_value(0), kPressleTimeEpoch);
}

TEST(SystemTimeSanitizer, NumeralStringHoldsBitIAsDigitI) {
  // Digit 0 carries the lowest bit, so the array reads in the reverse order of a written binary
  // number.
  std::array<Ff1Digit, 32> one{};
  one[0] = 1;
  EXPECT_EQ(SystemTimeSanitizer::numeral_string(0), (std::array<Ff1Digit, 32>{}));
  EXPECT_EQ(SystemTimeSanitizer::numeral_string(1), one);
  EXPECT_EQ(SystemTimeSanitizer::numeral_string(0x80000000u)[31], 1);
}

TEST(SystemTimeSanitizer, RoundTripRoundsDownToHalfSeconds) {
  const SystemTimeSanitizer sanitizer(kSystemId);
  // The fixed seed makes runs repeatable with a given standard library; the mapping done by the
  // distribution may differ between libraries.
  std::mt19937_64 random(7);
  // Both ends are inclusive, and the upper one is the last unit of the last half second, so each
  // draw is a valid time.
  std::uniform_int_distribution<SystemTime> times(kPressleTimeEpoch,
                                                  kPressleTimeEpoch + 0x7FFFFFFFll * 5000000 + 4999999);
  for (int i = 0; i < 300; ++i) {
    const SystemTime time = times(random);
    const auto crc32 = static_cast<std::uint32_t>(random());
    const auto field = sanitizer.sanitize(time, crc32);
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(sanitizer.sanitize(time, crc32), field);  // deterministic
    // An offset of 12345678 units has the remainder 2345678 and comes back as 10000000, one full
    // second.
    const SystemTime expected = time - (time - kPressleTimeEpoch) % 5000000;
    EXPECT_EQ(sanitizer.desanitize(*field, crc32), expected);
  }
}

// The field is part of the file format: the same system ID, time and CRC-32
// must give the same field in every build.
TEST(SystemTimeSanitizer, KnownField) {
  // The field below is the one that the default derivation key gives.
  constexpr std::array<std::uint8_t, 16> kBuildKey = MARROWKIT_BUILD_PRESSLE_TIME_KEY_BYTES;
  constexpr std::array<std::uint8_t, 16> kDefaultKey = {0x4D, 0xC1, 0x7A, 0x52, 0x0E, 0x9B, 0x36, 0xF4,
                                                        0xA8, 0x13, 0x6F, 0xD0, 0x27, 0x85, 0xBC, 0x59};
  // Another build key gives another field, so such a build skips the test instead of failing it.
  if (kBuildKey != kDefaultKey) GTEST_SKIP() << "built with another derivation key";
  const SystemTimeSanitizer sanitizer(kSystemId);
  // The plain value is exactly 123456789. The ll suffix keeps the product from overflowing a
  // 32-bit int.
  EXPECT_EQ(sanitizer.sanitize(kPressleTimeEpoch + 123456789 * 5000000ll, 0xCBF43926), 0x29D46E89u);
}

TEST(SystemTimeSanitizer, ForeignKeyOrTweakGivesParityErrorsOrOtherTimes) {
  const SystemTimeSanitizer sanitizer(kSystemId);
  const SystemTimeSanitizer other(kSystemId + 1);
  std::set<std::uint32_t> fields;
  int parity_errors = 0;
  for (std::uint32_t i = 0; i < 200; ++i) {
    const SystemTime time = kPressleTimeEpoch + SystemTime{i} * 86400 * kSecond;
    const std::uint32_t field = *sanitizer.sanitize(time, i);
    fields.insert(field);
    // Both attempts are wrong on purpose: one uses the neighbouring system ID, the other a CRC-32
    // with its lowest bit flipped. Over 200 days that makes 400 attempts.
    for (const auto& decrypted : {other.desanitize(field, i), sanitizer.desanitize(field, i ^ 1)}) {
      if (!decrypted) {
        EXPECT_EQ(decrypted.error(), Error::kInvalidStickParityBit);
        ++parity_errors;
      } else {
        EXPECT_NE(*decrypted, time);
      }
    }
  }
  EXPECT_EQ(fields.size(), 200u);
  // With even odds, 400 attempts have a standard deviation of 10 around 200, so these bounds leave
  // eight deviations on either side.
  EXPECT_GT(parity_errors, 120);  // about half of 400
  EXPECT_LT(parity_errors, 280);
  EXPECT_NE(sanitizer.sanitize(kPressleTimeEpoch, 1), sanitizer.sanitize(kPressleTimeEpoch, 2));
}

TEST(SystemTimeSanitizer, ProcessCipherIsKeyedBySystemId) {
  // This has to come before process(), which needs a system ID and would otherwise depend on what
  // the host offers. A value that is already set is kept.
  if (std::getenv("MARROWKIT_SYSTEM_ID") == nullptr)
    ::setenv("MARROWKIT_SYSTEM_ID", "{8c1d5f0e-3b7a-4e29-a6d4-91f2c0b8e735}", 0);
  const SystemTimeSanitizer& process = SystemTimeSanitizer::process();
  EXPECT_EQ(&process, &SystemTimeSanitizer::process());
  ASSERT_TRUE(SystemId::get_if_computed().has_value());
  // Built from whatever ID the process settled on, so the check holds even if the variable was set
  // from outside.
  const SystemTimeSanitizer expected(SystemId::get().id);
  EXPECT_EQ(process.sanitize(kPressleTimeEpoch + kSecond, 42), expected.sanitize(kPressleTimeEpoch + kSecond, 42));
}

}  // namespace
}  // namespace marrowkit

/*
 * Checks the tick conversion at its rounding and range limits, and the current clock against the
 * Unix epoch.
 */
#include "src/util/system_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace marrowkit {
namespace {

TEST(SystemTime, ConvertsUnixTimesToTicksSince1601) {
  struct Case {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    std::optional<std::uint64_t> ticks;
  };
  // 199 ns is one whole tick. -11,644,473,600 s scales to exactly minus the epoch offset, giving
  // 0, and one second less goes negative. The last row overflows in the multiplication.
  const Case cases[] = {
      {0, 0, 116'444'736'000'000'000u},   {0, 199, 116'444'736'000'000'001u},  // below 100 ns is cut off
      {-11'644'473'600, 0, 0u},                                                // 1601-01-01
      {-11'644'473'601, 0, std::nullopt}, {INT64_MAX / 10'000'000 + 1, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unix_time_to_ticks_since_1601(c.seconds, c.nanoseconds), c.ticks) << c.seconds;
  }
}

TEST(SystemTime, NowIsAfterTheUnixEpoch) {
  EXPECT_GT(system_time_now(), kUnixEpochSystemTime);
}

}  // namespace
}  // namespace marrowkit

/*
 * Converts Unix times to 100 ns ticks by scaling the seconds, adding the nanoseconds and shifting
 * the epoch.
 */
#include "src/util/system_time.h"

#include <time.h>

namespace marrowkit {

std::optional<std::uint64_t> unix_time_to_ticks_since_1601(std::int64_t seconds, std::int64_t nanoseconds) {
  constexpr std::int64_t kTicksPerSecond = 10'000'000;
  std::int64_t ticks = 0;
  // The builtins report signed overflow instead of wrapping, and the last test rejects instants
  // before 1601. 1 s and 250 ns make 10,000,002 ticks before the shift.
  if (__builtin_mul_overflow(seconds, kTicksPerSecond, &ticks) ||
      __builtin_add_overflow(ticks, nanoseconds / 100, &ticks) ||
      __builtin_add_overflow(ticks, kUnixEpochSystemTime, &ticks) || ticks < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(ticks);
}

SystemTime system_time_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<SystemTime>(unix_time_to_ticks_since_1601(now.tv_sec, now.tv_nsec).value_or(0));
}

}  // namespace marrowkit

// System times as the output ZIP and the pack file system count them:
// 100-nanosecond ticks since 1601-01-01T00:00:00Z.
#ifndef MARROWKIT_SRC_UTIL_SYSTEM_TIME_H_
#define MARROWKIT_SRC_UTIL_SYSTEM_TIME_H_

#include <cstdint>
#include <optional>

namespace marrowkit {

using SystemTime = std::int64_t;

inline constexpr SystemTime kUnixEpochSystemTime = 116'444'736'000'000'000;

// Ticks since 1601 from a Unix time; nullopt when the instant lies outside
// what 64 bits of ticks hold (before 1601 or some 29,000 years on).
std::optional<std::uint64_t> unix_time_to_ticks_since_1601(std::int64_t seconds, std::int64_t nanoseconds);

// The wall clock now (CLOCK_REALTIME).
SystemTime system_time_now();

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_SYSTEM_TIME_H_

/*
 * Compares steady-clock time since the start with an optional limit; start_ is set exactly when
 * time_limit_ is. Running work is not interrupted: callers poll passed().
 */
#include "png_optimizer/optimization_deadline.h"

#include <cstdint>
#include <string>

#include "png_optimizer/src/log_targets.h"

namespace ferncrest {

OptimizationDeadline::OptimizationDeadline(std::optional<TimeLimit> time_limit)
    : start_(time_limit ? std::optional(Clock::now()) : std::nullopt), time_limit_(time_limit) {}

OptimizationDeadline::OptimizationDeadline(std::optional<TimeLimit> time_limit, Clock::time_point start)
    : start_(time_limit ? std::optional(start) : std::nullopt), time_limit_(time_limit) {}

bool OptimizationDeadline::passed() const {
  if (!start_) return false;
  // A start in the future counts as zero elapsed, which keeps the unsigned casts below from
  // wrapping.
  const auto elapsed = std::max(Clock::now() - *start_, Clock::duration::zero());
  const auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const TimeLimit elapsed_limit{
      static_cast<std::uint64_t>(whole_seconds.count()),
      static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole_seconds).count())};
  // Seconds compare first, then nanoseconds: under a 2 s limit {2, 0} has not passed, {2, 1} has.
  if (elapsed_limit <= *time_limit_) return false;
  bool expected = true;
  // The exchange succeeds for one caller only, so concurrent checks log once.
  if (warn_pending_.compare_exchange_strong(expected, false)) {
    log(Level::kWarn, kFerncrestTarget,
        [&] { return "Timed out after " + std::to_string(elapsed_limit.seconds) + " second(s)"; });
  }
  return true;
}

}  // namespace ferncrest

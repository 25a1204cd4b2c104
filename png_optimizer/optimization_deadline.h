// OptimizationDeadline: the time limit of one optimization, checked before
// each reduction step, evaluation and filter trial. The first check that
// finds the limit elapsed logs "Timed out after N second(s)" at Warn
// (target ferncrest); from then on every check reports it passed.
//
// Thread-safe: several holders may check at once and the warning is still
// logged once.
#ifndef MARROWKIT_PNG_OPTIMIZER_OPTIMIZATION_DEADLINE_H_
#define MARROWKIT_PNG_OPTIMIZER_OPTIMIZATION_DEADLINE_H_

#include <atomic>
#include <chrono>
#include <optional>

#include "png_optimizer/optimization_options.h"

namespace ferncrest {

class OptimizationDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the clock now when a limit is set.
  explicit OptimizationDeadline(std::optional<TimeLimit> time_limit);
  // Starts the clock at `start` (for tests).
  OptimizationDeadline(std::optional<TimeLimit> time_limit, Clock::time_point start);

  OptimizationDeadline(const OptimizationDeadline&) = delete;
  OptimizationDeadline& operator=(const OptimizationDeadline&) = delete;

  // Whether more than the limit has elapsed since the start; always false
  // without a limit.
  bool passed() const;

 private:
  std::optional<Clock::time_point> start_;
  std::optional<TimeLimit> time_limit_;
  mutable std::atomic<bool> warn_pending_{true};
};

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_OPTIMIZATION_DEADLINE_H_

// RunOnce<T, E>: a lazily computed process-wide value. The first caller of
// get() runs the computation; every later caller, on any thread, gets the
// same result, a value or the failure. A failed computation is never run
// again (std::call_once would retry it).
#ifndef MARROWKIT_SRC_UTIL_RUN_ONCE_H_
#define MARROWKIT_SRC_UTIL_RUN_ONCE_H_

#include <expected>
#include <mutex>
#include <optional>
#include <utility>

namespace marrowkit {

template <typename T, typename E>
class RunOnce {
 public:
  RunOnce() = default;
  RunOnce(const RunOnce&) = delete;
  RunOnce& operator=(const RunOnce&) = delete;

  // Returns the stored result, computing it with `compute()` (which returns
  // std::expected<T, E>) when nothing is stored yet. If `compute` throws,
  // nothing is stored and the exception propagates.
  template <typename Compute>
  const std::expected<T, E>& get(Compute&& compute) {
    std::lock_guard lock(mutex_);
    if (!state_) state_.emplace(std::forward<Compute>(compute)());
    return *state_;
  }

  // Whether a result (value or failure) is stored.
  bool computed() const {
    std::lock_guard lock(mutex_);
    return state_.has_value();
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::expected<T, E>> state_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_RUN_ONCE_H_

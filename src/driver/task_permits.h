// TaskPermits: the bound on the per-file tasks alive at once: a counting
// semaphore of twice the worker count, saturating at the largest count a
// semaphore holds, never closed. The main processing task takes a permit
// before each spawn and the task gives it back when it ends, whatever its
// outcome; a permit shares ownership of its semaphore, so a task may
// outlive the code that spawned it.
#ifndef MARROWKIT_SRC_DRIVER_TASK_PERMITS_H_
#define MARROWKIT_SRC_DRIVER_TASK_PERMITS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <semaphore>

namespace marrowkit {

class TaskPermits {
 public:
  using Semaphore = std::counting_semaphore<>;

  // 2 x `threads` (0 counting as 1, like the runtime's workers), at most
  // Semaphore::max().
  static std::ptrdiff_t permit_count(std::uint64_t threads);

  // An owned permit; given back on destruction.
  class Permit {
   public:
    Permit(Permit&& other) noexcept = default;
    Permit& operator=(Permit&& other) noexcept;
    ~Permit() {
      release();
    }

   private:
    friend class TaskPermits;
    explicit Permit(std::shared_ptr<TaskPermits> permits) : permits_(std::move(permits)) {}
    void release();
    std::shared_ptr<TaskPermits> permits_;
  };

  static std::shared_ptr<TaskPermits> create(std::uint64_t threads);

  // Waits for a free permit. Never fails.
  static Permit acquire(const std::shared_ptr<TaskPermits>& permits);

  // Permits taken and not yet given back.
  std::size_t in_use() const {
    return in_use_.load(std::memory_order_relaxed);
  }

  explicit TaskPermits(std::ptrdiff_t count) : semaphore_(count) {}

 private:
  Semaphore semaphore_;
  // Counted up after a permit is taken and down before it is given back,
  // so it never exceeds the permits actually held.
  std::atomic<std::size_t> in_use_{0};
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_TASK_PERMITS_H_

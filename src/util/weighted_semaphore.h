// A weighted semaphore: a capacity of units that holders take several at a
// time, for instance the bytes of the buffers they are about to allocate.
//
// Requests are served in the order they were made: a request waits until
// every earlier one has been granted and its units fit beside those held.
// A request larger than the whole capacity is granted once nothing else is
// held, so it runs alone instead of never. A permit gives its units back
// when it is destroyed. Thread-safe; the semaphore must outlive its permits.
#ifndef MARROWKIT_SRC_UTIL_WEIGHTED_SEMAPHORE_H_
#define MARROWKIT_SRC_UTIL_WEIGHTED_SEMAPHORE_H_

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include "src/util/internal_error.h"

namespace marrowkit {

class WeightedSemaphore {
 public:
  class Permit {
   public:
    Permit(Permit&& other) noexcept
        : semaphore_(std::exchange(other.semaphore_, nullptr)), units_(std::exchange(other.units_, 0)) {}
    Permit& operator=(Permit other) noexcept {
      std::swap(semaphore_, other.semaphore_);
      std::swap(units_, other.units_);
      return *this;
    }
    ~Permit() {
      if (semaphore_ != nullptr) semaphore_->release(units_);
    }

   private:
    friend class WeightedSemaphore;
    Permit(WeightedSemaphore* semaphore, std::uint64_t units) : semaphore_(semaphore), units_(units) {}

    WeightedSemaphore* semaphore_;
    std::uint64_t units_;
  };

  // `capacity` must not be 0.
  explicit WeightedSemaphore(std::uint64_t capacity) : capacity_(capacity) {
    if (capacity == 0) internal_error("A weighted semaphore needs a capacity");
  }
  WeightedSemaphore(const WeightedSemaphore&) = delete;
  WeightedSemaphore& operator=(const WeightedSemaphore&) = delete;

  std::uint64_t capacity() const {
    return capacity_;
  }

  // Waits for `units` (at most the capacity counts) and holds them until
  // the permit is destroyed.
  Permit acquire(std::uint64_t units) {
    const std::uint64_t taken = std::min(units, capacity_);
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    changed_.wait(lock, [&] { return ticket == serving_ && held_ + taken <= capacity_; });
    held_ += taken;
    ++serving_;
    lock.unlock();
    // The next request in line may fit too.
    changed_.notify_all();
    return Permit(this, taken);
  }

 private:
  void release(std::uint64_t units) {
    {
      std::lock_guard lock(mutex_);
      held_ -= units;
    }
    changed_.notify_all();
  }

  const std::uint64_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t held_ = 0;
  std::uint64_t next_ticket_ = 0;  // the ticket of the next request
  std::uint64_t serving_ = 0;      // the ticket whose turn it is
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_WEIGHTED_SEMAPHORE_H_

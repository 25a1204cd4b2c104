/*
 * Hands out permits from one semaphore: acquire blocks until a count is free, and the Permit gives
 * it back through release when destroyed or assigned over.
 */
#include "src/driver/task_permits.h"

#include <algorithm>

namespace marrowkit {

std::ptrdiff_t TaskPermits::permit_count(std::uint64_t threads) {
  // The runtime starts at least one worker; without permits the walk would
  // wait forever for the first one.
  threads = std::max<std::uint64_t>(threads, 1);
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(Semaphore::max());
  // Tested before doubling, which could wrap around for a huge value.
  if (threads > kMax / 2) return static_cast<std::ptrdiff_t>(kMax);
  return static_cast<std::ptrdiff_t>(2 * threads);
}

std::shared_ptr<TaskPermits> TaskPermits::create(std::uint64_t threads) {
  return std::make_shared<TaskPermits>(permit_count(threads));
}

TaskPermits::Permit TaskPermits::acquire(const std::shared_ptr<TaskPermits>& permits) {
  permits->semaphore_.acquire();
  permits->in_use_.fetch_add(1, std::memory_order_relaxed);
  return Permit(permits);
}

TaskPermits::Permit& TaskPermits::Permit::operator=(Permit&& other) noexcept {
  if (this != &other) {
    // Without this the permit held so far would be overwritten and its count lost.
    release();
    permits_ = std::move(other.permits_);
  }
  return *this;
}

void TaskPermits::Permit::release() {
  // A moved-from permit is empty and gives nothing back.
  if (!permits_) return;
  permits_->in_use_.fetch_sub(1, std::memory_order_relaxed);
  permits_->semaphore_.release();
  permits_.reset();
}

}  // namespace marrowkit

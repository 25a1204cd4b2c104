// BestSizeLimit: the size that competing compressions must beat. It only
// ever falls; the largest value means no limit yet. Lowered with a
// compare-and-swap loop, so holders on any thread may share one.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_BEST_SIZE_LIMIT_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_BEST_SIZE_LIMIT_H_

#include <atomic>
#include <cstdint>
#include <limits>

#include "png_optimizer/src/deflate/deflater.h"

namespace ferncrest {

class BestSizeLimit {
 public:
  static constexpr std::uint64_t kUnset = std::numeric_limits<std::uint64_t>::max();

  std::uint64_t get() const {
    return value_.load();
  }
  // The value as a compressor's limit: absent while unset.
  SizeLimit limit() const {
    const std::uint64_t value = get();
    return value == kUnset ? SizeLimit() : SizeLimit(value);
  }
  // value = min(value, size).
  void lower(std::uint64_t size) {
    std::uint64_t current = value_.load();
    while (size < current && !value_.compare_exchange_weak(current, size)) {
    }
  }

 private:
  std::atomic<std::uint64_t> value_{kUnset};
};

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_BEST_SIZE_LIMIT_H_

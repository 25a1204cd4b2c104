/*
 * Sizes the budget and holds it in a function-local static, so the machine is queried once, by the
 * first caller.
 */
#include "src/pack_file/png_file/decoded_pixel_budget.h"

#include <algorithm>

namespace marrowkit {

std::uint64_t decoded_pixel_budget_bytes(const SystemInfo& system_info) {
  constexpr std::uint64_t kMinimum = std::uint64_t{1} << 30;
  // 8 GiB available gives 2 GiB; 2 GiB gives 512 MiB, raised to 1 GiB.
  return std::max(kMinimum, system_info().available_memory_bytes / 4);
}

WeightedSemaphore& decoded_pixel_budget() {
  static WeightedSemaphore budget(decoded_pixel_budget_bytes(query_system_facts));
  return budget;
}

}  // namespace marrowkit

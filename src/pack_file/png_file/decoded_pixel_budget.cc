/*
 * Leaves the sizing to the general memory budget and builds one semaphore that later callers
 * share.
 */
#include "src/pack_file/png_file/decoded_pixel_budget.h"

namespace marrowkit {

std::uint64_t decoded_pixel_budget_bytes(const SystemInfo& system_info) {
  return memory_budget_bytes(system_info);
}

WeightedSemaphore& decoded_pixel_budget() {
  static WeightedSemaphore budget(decoded_pixel_budget_bytes(query_system_facts));
  return budget;
}

}  // namespace marrowkit

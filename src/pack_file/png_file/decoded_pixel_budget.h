// The decoded-pixel budget: one process-wide weighted semaphore over the
// bytes of the 8-bit RGBA pixels of every texture being processed. A
// texture takes its pixels' bytes before it is decoded and gives them back
// once its optimization has ended, so many large textures in flight at
// once cannot exhaust the memory. A texture larger than the whole budget
// is refused (the PNG kind fails it): its pixels could never be had. The
// budget changes only when textures run, never what they become.
#ifndef MARROWKIT_SRC_PACK_FILE_PNG_FILE_DECODED_PIXEL_BUDGET_H_
#define MARROWKIT_SRC_PACK_FILE_PNG_FILE_DECODED_PIXEL_BUDGET_H_

#include <cstdint>

#include "src/util/system_info.h"
#include "src/util/weighted_semaphore.h"

namespace marrowkit {

// The larger of 1 GiB and a quarter of the available memory (which
// heeds the process's memory limit, system_info.h).
std::uint64_t decoded_pixel_budget_bytes(const SystemInfo& system_info);

// The process-wide budget, sized from the real machine on first use.
WeightedSemaphore& decoded_pixel_budget();

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PNG_FILE_DECODED_PIXEL_BUDGET_H_

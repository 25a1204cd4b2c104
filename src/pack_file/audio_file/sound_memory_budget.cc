/*
 * Adds up what one sound may hold in memory, term by term according to the steps that will run,
 * and keeps the one semaphore whose capacity such estimates are measured against.
 */
#include "src/pack_file/audio_file/sound_memory_budget.h"

#include <algorithm>
#include <limits>

namespace marrowkit {
namespace {

constexpr std::uint64_t kCodecState = std::uint64_t{16} << 20;

// A wrapped sum would look like a small estimate and fit a budget it really exceeds, so an
// overflow yields the largest value instead.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

}  // namespace

std::uint64_t estimated_sound_memory(std::uint64_t file_size, bool is_ogg_vorbis, const AudioFileOptions& options,
                                     std::uint64_t vorbis_decoding_bytes) {
  const bool transcoding = !is_ogg_vorbis || options.transcode_ogg;
  const bool optimizing = options.two_pass_vorbis_optimization_and_validation;
  std::uint64_t estimate = file_size;
  // An 8 MiB WAV that is optimized comes to 8 + 2 + 2 + 16 = 28 MiB.
  if (transcoding) {
    const std::uint64_t output = is_ogg_vorbis ? file_size : file_size / 4;
    estimate = saturating_add(estimate, output);
    if (optimizing) estimate = saturating_add(estimate, output);
    estimate = saturating_add(estimate, kCodecState);
  } else if (optimizing) {
    estimate = saturating_add(estimate, file_size);
  }
  return saturating_add(estimate, vorbis_decoding_bytes);
}

std::uint64_t sound_memory_budget_bytes(const SystemInfo& system_info) {
  return memory_budget_bytes(system_info);
}

WeightedSemaphore& sound_memory_budget() {
  // Built once, even if threads race to the first call; its capacity does not follow later changes
  // in available memory.
  static WeightedSemaphore budget(sound_memory_budget_bytes(query_system_facts));
  return budget;
}

}  // namespace marrowkit

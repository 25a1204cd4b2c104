/*
 * Computes every setting directly from the options passed in, keeping no state between calls.
 */
#include "src/driver/zip_settings.h"

#include <limits>

namespace marrowkit {

PressleZipSettings pressle_zip_settings(const GlobalOptions& options) {
  // Levels are compared for equality, not by rank: one not named below, such as kHigh, gets
  // neither level-bound feature but may store times.
  const ZipSpecConformanceLevel level = options.zip_spec_conformance_level;
  // Compared before the shift, which would silently drop high bits: 2^44 << 20 is 2^64 and would
  // wrap to 0.
  constexpr std::uint64_t kMebibytesThatOverflow = std::uint64_t{1} << 44;
  return {
      .spool_buffers_size = options.spooling_buffers_size >= kMebibytesThatOverflow
                                ? std::numeric_limits<std::uint64_t>::max()
                                : options.spooling_buffers_size << 20,
      .zopfli_iterations = options.zip_compression_iterations,
      .obfuscation_discretion_percentage = options.percentage_of_zip_structures_tuned_for_obfuscation_discretion,
      .store_pressle_time = level != ZipSpecConformanceLevel::kPedantic && !options.never_store_pressle_times,
      .enable_obfuscation = level == ZipSpecConformanceLevel::kDisregard,
      .enable_deduplication =
          level == ZipSpecConformanceLevel::kBalanced || level == ZipSpecConformanceLevel::kDisregard,
      .size_increasing_obfuscation = options.size_increasing_zip_obfuscation,
      .java8_zip_parsing_workaround = options.work_around_minecraft_quirks.contains(MinecraftQuirk::kJava8ZipParsing),
  };
}

}  // namespace marrowkit

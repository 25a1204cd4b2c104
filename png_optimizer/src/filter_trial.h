// The final filter trials: one filter strategy on the chosen image,
// compressed with the run's own compressor under a shared limit.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_FILTER_TRIAL_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_FILTER_TRIAL_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "png_optimizer/image_data.h"
#include "png_optimizer/optimization_deadline.h"
#include "png_optimizer/optimization_options.h"
#include "png_optimizer/src/best_size_limit.h"

namespace ferncrest {

struct FilterTrialResult {
  FilterStrategy filter = FilterStrategy::kNone;
  // The zlib stream of the filtered image.
  std::vector<std::uint8_t> idat_data;
};

struct FilterTrialContext {
  const OptimizationDeadline& deadline;
  SharedImage image;
  const OptimizationOptions& options;
  BestSizeLimit& limit;
};

// Filters the image with `filter` (rewriting transparent pixels when the
// options allow alpha optimizations) and compresses it; none once the
// deadline has passed or when the stream does not beat the limit.
std::optional<FilterTrialResult> run_filter_trial(const FilterTrialContext& context, FilterStrategy filter);

// Compresses filtered data with the options' compressor under the limit,
// lowering it on success; none when the stream does not fit.
std::optional<FilterTrialResult> compress_candidate(std::span<const std::uint8_t> filtered_data,
                                                    const OptimizationOptions& options, FilterStrategy filter,
                                                    BestSizeLimit& limit);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_FILTER_TRIAL_H_

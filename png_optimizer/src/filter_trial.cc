/*
 * Turns one filter strategy into a zlib stream, or into nothing if it cannot compete. Trials are
 * linked only through the shared limit, which each success may tighten for those that follow.
 */
#include "png_optimizer/src/filter_trial.h"

#include <string>

#include "png_optimizer/src/deflate/deflater.h"
#include "png_optimizer/src/filters.h"
#include "png_optimizer/src/log_targets.h"
#include "png_optimizer/src/padded.h"

namespace ferncrest {

std::optional<FilterTrialResult> run_filter_trial(const FilterTrialContext& context, FilterStrategy filter) {
  // Checked only before the work starts; a trial already under way runs to its end.
  if (context.deadline.passed()) return std::nullopt;
  const std::vector<std::uint8_t> filtered =
      apply_filter_strategy(*context.image, filter, context.options.alpha_optimizations);
  return compress_candidate(filtered, context.options, filter, context.limit);
}

std::optional<FilterTrialResult> compress_candidate(std::span<const std::uint8_t> filtered_data,
                                                    const OptimizationOptions& options, FilterStrategy filter,
                                                    BestSizeLimit& limit) {
  // The limit is inclusive: at 500, a stream of 500 bytes is returned and one of 501 is not.
  auto compressed = compress_zlib(options.deflater_choice, filtered_data, limit.limit());
  if (!compressed) {
    if (compressed.error().variant() == PngOptimizerError::Variant::kDeflatedDataTooLong) {
      log(Level::kTrace, kFerncrestTarget, [&] {
        return "    zc = " + display_text(options.deflater_choice) + "  f = " + padded(display_text(filter), 8) + " >" +
               std::to_string(compressed.error().value()) + " bytes";
      });
    }
    return std::nullopt;
  }
  // Unlike in candidate evaluation, this is the bare stream length, without palette or
  // transparency bytes. It must be read before the stream is moved into the result.
  limit.lower(compressed->size());
  log(Level::kTrace, kFerncrestTarget, [&] {
    return "    zc = " + display_text(options.deflater_choice) + "  f = " + padded(display_text(filter), 8) + "  " +
           std::to_string(compressed->size()) + " bytes";
  });
  return FilterTrialResult{filter, std::move(*compressed)};
}

}  // namespace ferncrest

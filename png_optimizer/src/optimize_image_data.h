// optimize_image_data: the optimization pipeline. Converts the interlacing
// when asked, runs the reductions (some replace the image, others submit
// candidates to an evaluator that keeps the most promising), decides
// whether the result differs from the input, and compresses the chosen
// image: by final filter trials with the run's compressor, or after a
// quick evaluation by one final compression of the winner.
//
// Every failure inside is a skipped step or a dropped candidate; the only
// failure signal is an absent result. Runs on the calling thread.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_OPTIMIZE_IMAGE_DATA_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_OPTIMIZE_IMAGE_DATA_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "png_optimizer/image_data.h"
#include "png_optimizer/optimization_deadline.h"
#include "png_optimizer/optimization_options.h"
#include "png_optimizer/raw_image_input.h"

namespace ferncrest {

// Alpha removal that gains a transparent value and saves less than this
// many bytes is only a candidate.
inline constexpr std::size_t kAlphaRemovalSavingTaken = 1001;
// Palette conversion that saves less than this many bytes is only a
// candidate.
inline constexpr std::size_t kPaletteConversionSavingTaken = 20001;
// The libdeflate level that candidates are measured at.
inline constexpr std::uint8_t kEvaluationLevel = 5;

struct OptimizedImageData {
  SharedImage image;
  // The zlib stream of the filtered rows: the IDAT payload.
  std::vector<std::uint8_t> idat_data;
  // Always empty here; the entry fills it.
  std::vector<AuxiliaryChunk> aux_chunks;
};

std::optional<OptimizedImageData> optimize_image_data(SharedImage input, const OptimizationOptions& options,
                                                      const OptimizationDeadline& deadline);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_OPTIMIZE_IMAGE_DATA_H_

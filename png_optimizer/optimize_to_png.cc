/*
 * Runs the whole path from raw image to PNG bytes: optimize the pixels, settle the auxiliary
 * chunks against the result, then write the file.
 */
#include "png_optimizer/optimization_deadline.h"
#include "png_optimizer/raw_image_input.h"
#include "png_optimizer/src/headers.h"
#include "png_optimizer/src/optimize_image_data.h"
#include "png_optimizer/src/png/png_writer.h"

namespace ferncrest {

std::expected<std::vector<std::uint8_t>, PngOptimizerError> RawImageInput::optimize_to_png(
    const OptimizationOptions& options) const {
  // Built first, so the limit covers all the optimization work.
  const OptimizationDeadline deadline(options.time_limit);
  std::optional<OptimizedImageData> result = optimize_image_data(image_, options, deadline);
  if (!result) return std::unexpected(PngOptimizerError::other("Failed to optimize input data"));

  // The strip mode is applied first, so the iCCP step works on the kept chunks only.
  result->aux_chunks = kept_aux_chunks(aux_chunks_, options.chunk_strip_mode);
  handle_iccp_chunk(result->aux_chunks, options);
  // Compared with the input image, since chunks tied to its sample format do not fit another depth
  // or colour type.
  if (result->image->bit_depth != image_->bit_depth || result->image->color_type != image_->color_type) {
    remove_format_dependent_chunks(result->aux_chunks);
  }
  return write_png(*result->image, result->idat_data, result->aux_chunks);
}

}  // namespace ferncrest

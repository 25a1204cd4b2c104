// The PNG row filters (filter method 0) and the strategies that apply them
// to a whole image: one fixed filter type for every row, or a heuristic
// that picks a type per row (MinSum, Entropy, Bigrams, BigEnt, Brute).
//
// With rewriting on, the colour of fully transparent pixels may be changed
// to what the row's filter predicts, so their residuals compress better;
// alpha is never changed, so the decoded image differs only in the colour
// of pixels nobody can see.
//
// Everything runs on the calling thread and keeps no state between calls.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_FILTERS_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_FILTERS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "png_optimizer/image_data.h"
#include "png_optimizer/optimization_options.h"

namespace ferncrest {

// PNG filter types.
inline constexpr std::uint8_t kFilterNone = 0;
inline constexpr std::uint8_t kFilterSub = 1;
inline constexpr std::uint8_t kFilterUp = 2;
inline constexpr std::uint8_t kFilterAverage = 3;
inline constexpr std::uint8_t kFilterPaeth = 4;

// Replaces `out` by the filter-type byte `type` (0 to 4) and the filtered
// bytes of `row` against `previous` (same length; zeros for a first row).
// `bytes_per_pixel` is the look-back distance. When `alpha_bytes` > 0 (the
// trailing alpha bytes of each pixel) and the type is not None, the fully
// transparent pixels of `row` are rewritten first, in place. A row shorter
// than one pixel or a previous row of another length is an internal error.
void filter_row(std::uint8_t type, std::size_t bytes_per_pixel, std::span<std::uint8_t> row,
                std::span<const std::uint8_t> previous, std::vector<std::uint8_t>& out, std::size_t alpha_bytes);

// The score that MinSum, Entropy, Bigrams or BigEnt gives one candidate
// buffer (type byte included): MinSum the sum of the bytes' magnitudes as
// signed bytes, Bigrams the number of distinct adjacent byte pairs (both:
// smaller is better); Entropy and BigEnt a 32-bit entropy sum of the byte
// or pair counts (larger is better).
std::int64_t heuristic_score(FilterStrategy strategy, std::span<const std::uint8_t> buffer);

// The filtered data of the whole image: per row a type byte and the
// filtered bytes. Its length is the data length plus the number of rows.
// `rewrite_transparent`: rewrite fully transparent pixels of GrayscaleAlpha
// and RGBA images (see filter_row).
std::vector<std::uint8_t> apply_filter_strategy(const ImageData& image, FilterStrategy strategy,
                                                bool rewrite_transparent);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_FILTERS_H_

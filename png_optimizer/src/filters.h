// The filter strategies, which filter a whole image: one fixed filter
// type for every row, or a heuristic that picks a type per row (MinSum,
// Entropy, Bigrams, BigEnt, Brute). The rows are filtered by FilteredRow
// (row_filter.h) and the heuristics' candidates scored by RowScorer
// (row_scorer.h).
//
// Everything runs on the calling thread and keeps no state between calls.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_FILTERS_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_FILTERS_H_

#include <cstdint>
#include <vector>

#include "png_optimizer/image_data.h"
#include "png_optimizer/optimization_options.h"

namespace ferncrest {

// The filtered data of the whole image: per row a type byte and the
// filtered bytes. Its length is the data length plus the number of rows.
// `rewrite_transparent`: rewrite fully transparent pixels of GrayscaleAlpha
// and RGBA images (see FilteredRow).
std::vector<std::uint8_t> apply_filter_strategy(const ImageData& image, FilterStrategy strategy,
                                                bool rewrite_transparent);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_FILTERS_H_

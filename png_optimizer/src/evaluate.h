// CandidateEvaluator: measures candidate images by compressing them
// quickly (libdeflate at one level, a small filter set) and keeps the one
// that promises the smallest file. Compressions run under a shared limit
// that only falls, so a losing candidate stops early.
//
// Ties: candidates compare by (estimated file size, unfiltered data
// length, bit depth, filter value, submission number), so of two equal
// results the image submitted first, and the smaller filter value, win.
// One evaluator serves one thread.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_EVALUATE_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_EVALUATE_H_

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "png_optimizer/image_data.h"
#include "png_optimizer/optimization_deadline.h"
#include "png_optimizer/optimization_options.h"
#include "png_optimizer/src/best_size_limit.h"

namespace ferncrest {

struct Candidate {
  SharedImage image;
  // The filtered data compressed at the evaluation level: a zlib stream.
  std::vector<std::uint8_t> idat_data;
  // The filtered data before compression.
  std::vector<std::uint8_t> filtered_data;
  // The image's submission number.
  std::uint64_t nth = 0;
  FilterStrategy filter = FilterStrategy::kNone;
};

// The compressed length plus what the colour type adds to the file: tRNS
// of a transparent shade (14) or colour (18); PLTE, and tRNS when an
// entry is translucent, of a palette.
std::uint64_t estimated_output_size(const ImageData& image, std::uint64_t compressed_length);

class CandidateEvaluator {
 public:
  // `rewrite_transparent` is handed to the row filters.
  CandidateEvaluator(const OptimizationDeadline& deadline, FilterSet filters, std::uint8_t level,
                     bool rewrite_transparent);

  // Measures `image` with every filter of the set (skipping them once the
  // deadline has passed), lowering the limit and keeping the better
  // candidate.
  void evaluate_candidate(SharedImage image);

  // The kept candidate, moved out; none when no compression succeeded.
  std::optional<Candidate> take_best() {
    return std::exchange(best_, std::nullopt);
  }

  BestSizeLimit& limit() {
    return limit_;
  }

 private:
  const OptimizationDeadline& deadline_;
  FilterSet filters_;
  std::uint8_t level_;
  bool rewrite_transparent_;
  BestSizeLimit limit_;
  std::uint64_t next_nth_ = 0;
  std::optional<Candidate> best_;
  // The estimated file size of best_.
  std::uint64_t best_size_ = 0;
};

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_EVALUATE_H_

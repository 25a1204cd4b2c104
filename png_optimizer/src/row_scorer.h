// The costs that the filter heuristics give candidate rows: a heuristic
// filters each row with several types and keeps the one of least cost.
// Every cost is mapped so that smaller is better.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_ROW_SCORER_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_ROW_SCORER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "png_optimizer/optimization_options.h"

namespace ferncrest {

class RowScorer {
 public:
  // `heuristic` is MinSum, Entropy, Bigrams, BigEnt or Brute; a fixed
  // filter type is an internal error.
  explicit RowScorer(FilterStrategy heuristic);

  // Called before the candidates of each row, with the filtered output so
  // far and the candidates' length (type byte included). Only Brute reads
  // it: it keeps the output's last three candidate lengths of bytes.
  void begin_row(std::span<const std::uint8_t> output, std::size_t candidate_size);

  // The cost of one candidate: its filter-type byte and filtered bytes.
  // None when it cannot win (Brute: its window did not fit the bound).
  //   MinSum: the sum of the bytes' magnitudes as signed bytes.
  //   Entropy: minus a 32-bit entropy sum of the byte value counts.
  //   Bigrams: the number of distinct adjacent byte pairs.
  //   BigEnt: minus the entropy sum of the adjacent pair counts.
  //   Brute: the zlib size, at libdeflate level 1, of the candidate after
  //   the output kept by begin_row.
  std::optional<std::int64_t> cost(std::span<const std::uint8_t> candidate);

 private:
  std::int64_t bigrams(std::span<const std::uint8_t> candidate);
  std::int64_t bigram_entropy(std::span<const std::uint8_t> candidate);
  std::optional<std::int64_t> brute(std::span<const std::uint8_t> candidate);

  FilterStrategy heuristic_;
  // Bigrams: one bit per pair, cleared after each candidate.
  std::vector<std::uint64_t> pair_seen_;
  // BigEnt: a count per pair, and the pairs counted.
  std::vector<std::uint32_t> pair_counts_;
  std::vector<std::uint16_t> touched_;
  // Brute: the rows before the candidate, then the candidate; the
  // compressed window.
  std::vector<std::uint8_t> window_;
  std::size_t window_kept_ = 0;
  std::vector<std::uint8_t> compressed_;
};

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_ROW_SCORER_H_

/*
 * Scores filtered candidate rows under the one heuristic chosen at construction, which also
 * decides which working tables are allocated. For each row, begin_row prepares the context and
 * cost is then called per candidate. Scratch state is restored around each candidate, so the order
 * of candidates does not affect their costs. Costs from different heuristics are on different
 * scales and cannot be compared.
 */
#include "png_optimizer/src/row_scorer.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>

#include "png_optimizer/src/deflate/deflater.h"
#include "src/util/internal_error.h"

namespace ferncrest {
namespace {

// Shared by the bound and the compression, so that the buffer size matches the compressor used.
constexpr std::uint8_t kBruteLevel = 1;
// Brute compresses the candidate after up to this many rows before it.
constexpr std::size_t kBruteRowsBefore = 3;

// entropy_term(c) = c x floor(log2 c) + 2 x (c - 2^floor(log2 c)), an
// integer approximation of c x log2 c, in wrapping 32-bit arithmetic.
std::uint32_t entropy_term(std::uint32_t count) {
  // The count must not be 0: the bit width would be 0 and the shift below out of range. For 5, f
  // is 2 and the result is 10 + 2 = 12.
  const auto f = static_cast<std::uint32_t>(std::bit_width(count) - 1);
  return count * f + 2 * (count - (std::uint32_t{1} << f));
}

// The larger entropy sum belongs to the more predictable row.
std::int64_t entropy_cost(std::uint32_t sum) {
  // Sums from 2^31 up are read as negative and so become positive costs. Widening before negating
  // keeps the smallest 32-bit value from overflowing.
  return -std::int64_t{static_cast<std::int32_t>(sum)};
}

// Summed in 32-bit blocks, which the compiler vectorizes better; a block
// of 2^24 bytes of at most 128 each cannot overflow.
std::int64_t min_sum(std::span<const std::uint8_t> candidate) {
  constexpr std::size_t kBlock = std::size_t{1} << 24;
  std::uint64_t sum = 0;
  for (std::size_t start = 0; start < candidate.size(); start += kBlock) {
    std::uint32_t block_sum = 0;
    for (const std::uint8_t byte : candidate.subspan(start, std::min(kBlock, candidate.size() - start))) {
      // Magnitude as a signed byte: 0x80 adds 128, 0xFF adds 1.
      block_sum += byte < 128 ? byte : 256u - byte;
    }
    sum += block_sum;
  }
  return static_cast<std::int64_t>(sum);
}

std::int64_t entropy(std::span<const std::uint8_t> candidate) {
  std::array<std::uint32_t, 256> counts{};
  for (const std::uint8_t byte : candidate) ++counts[byte];
  std::uint32_t sum = 0;
  for (const std::uint32_t count : counts) {
    if (count != 0) sum += entropy_term(count);
  }
  return entropy_cost(sum);
}

unsigned pair_at(std::span<const std::uint8_t> bytes, std::size_t i) {
  // The first byte is the high half, so (1, 2) becomes 258 and differs from (2, 1). The caller
  // ensures that i + 1 is in range.
  return unsigned{bytes[i]} << 8 | bytes[i + 1];
}

}  // namespace

RowScorer::RowScorer(FilterStrategy heuristic) : heuristic_(heuristic) {
  switch (heuristic) {
    case FilterStrategy::kMinSum:
    case FilterStrategy::kEntropy:
    case FilterStrategy::kBrute:
      break;
    case FilterStrategy::kBigrams:
      // One bit for each of the 65536 pairs, in 1024 words.
      pair_seen_.assign(65536 / 64, 0);
      break;
    case FilterStrategy::kBigEnt:
      pair_counts_.assign(65536, 0);
      break;
    default:
      marrowkit::internal_error("not a filter heuristic");
  }
}

void RowScorer::begin_row(std::span<const std::uint8_t> output, std::size_t candidate_size) {
  if (heuristic_ != FilterStrategy::kBrute) return;
  // Early rows have less output than this, and the first has none, so the window may start empty.
  window_kept_ = std::min(output.size(), kBruteRowsBefore * candidate_size);
  window_.assign(output.end() - static_cast<std::ptrdiff_t>(window_kept_), output.end());
  // Sized once for all candidates of the row, which must therefore be no longer than
  // candidate_size.
  compressed_.resize(
      libdeflate_zlib_compress_bound(thread_libdeflate_compressor(kBruteLevel), window_kept_ + candidate_size));
}

std::optional<std::int64_t> RowScorer::cost(std::span<const std::uint8_t> candidate) {
  switch (heuristic_) {
    case FilterStrategy::kMinSum:
      return min_sum(candidate);
    case FilterStrategy::kEntropy:
      return entropy(candidate);
    case FilterStrategy::kBigrams:
      return bigrams(candidate);
    case FilterStrategy::kBigEnt:
      return bigram_entropy(candidate);
    default:
      return brute(candidate);
  }
}

std::int64_t RowScorer::bigrams(std::span<const std::uint8_t> candidate) {
  std::int64_t distinct = 0;
  // Written as i + 1 < size so that an empty candidate does not wrap around; fewer than two bytes
  // cost 0.
  for (std::size_t i = 0; i + 1 < candidate.size(); ++i) {
    const unsigned pair = pair_at(candidate, i);
    // Pair 258 is bit 2 of word 4.
    std::uint64_t& word = pair_seen_[pair >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (pair & 63);
    if ((word & bit) == 0) {
      word |= bit;
      ++distinct;
    }
  }
  // Clear only what this candidate set.
  for (std::size_t i = 0; i + 1 < candidate.size(); ++i) pair_seen_[pair_at(candidate, i) >> 6] = 0;
  return distinct;
}

std::int64_t RowScorer::bigram_entropy(std::span<const std::uint8_t> candidate) {
  touched_.clear();
  for (std::size_t i = 0; i + 1 < candidate.size(); ++i) {
    const unsigned pair = pair_at(candidate, i);
    // The old count is 0 only at a pair's first occurrence, so each distinct pair is listed once
    // and the loop below adds its term once.
    if (pair_counts_[pair]++ == 0) touched_.push_back(static_cast<std::uint16_t>(pair));
  }
  std::uint32_t sum = 0;
  for (const std::uint16_t pair : touched_) {
    sum += entropy_term(pair_counts_[pair]);
    // Resetting while summing leaves the table all zero for the next candidate.
    pair_counts_[pair] = 0;
  }
  return entropy_cost(sum);
}

std::optional<std::int64_t> RowScorer::brute(std::span<const std::uint8_t> candidate) {
  // Drops the previous candidate but keeps the rows before it, so begin_row must have run for this
  // row.
  window_.resize(window_kept_);
  window_.insert(window_.end(), candidate.begin(), candidate.end());
  const std::size_t written = libdeflate_zlib_compress(thread_libdeflate_compressor(kBruteLevel), window_.data(),
                                                       window_.size(), compressed_.data(), compressed_.size());
  // libdeflate returns 0 when the output does not fit; taken as a size, that would beat every real
  // candidate.
  if (written == 0) return std::nullopt;
  return static_cast<std::int64_t>(written);
}

}  // namespace ferncrest

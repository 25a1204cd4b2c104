/*
 * Turns image rows into PNG-filtered rows, with either one fixed filter type or a trial of several
 * types per row. apply_filter_strategy walks the scan lines, filters each against the row before
 * it and appends a type byte and the residuals. For a heuristic, a RowScorer rates the candidates
 * and the lowest score wins, ties going to the lower type. The row that was really filtered,
 * including rewritten transparent colours, becomes the reference for the next row, because a
 * decoder rebuilds exactly that row.
 */
#include "png_optimizer/src/filters.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "png_optimizer/src/deflate/deflater.h"
#include "png_optimizer/src/png/scan_lines.h"
#include "src/util/internal_error.h"

namespace ferncrest {
namespace {

// Written without branches so that the compiler can vectorize the Paeth
// filter, whose inputs are all unfiltered bytes.
inline std::uint8_t paeth_predictor(std::uint8_t left, std::uint8_t above, std::uint8_t upper_left) {
  // With p = a + b - c, the distances |p - a|, |p - b| and |p - c| reduce to the three below. Ties
  // go to left, then above, then upper left. Left 10, above 20 and upper left 12 give distances 8,
  // 2 and 6, so the result is 20.
  const int a = left;
  const int b = above;
  const int c = upper_left;
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int not_left = pb <= pc ? b : c;
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : not_left);
}

// Gives the colour bytes of each fully transparent pixel the value that
// the filter predicts for them, left to right, so a pixel sees the
// rewritten colour of the one before it.
void rewrite_transparent_pixels(std::uint8_t type, std::size_t bpp, std::span<std::uint8_t> row,
                                std::span<const std::uint8_t> previous, std::size_t alpha_bytes) {
  const std::size_t color_bytes = bpp - alpha_bytes;
  if (color_bytes == 0) return;
  const std::size_t pixels = row.size() / bpp;
  auto transparent = [&](std::size_t k) {
    const std::uint8_t* alpha = &row[k * bpp + color_bytes];
    // Both bytes of a 16-bit alpha must be zero; 00 01 is still visible and keeps its colour.
    return std::all_of(alpha, alpha + alpha_bytes, [](std::uint8_t byte) { return byte == 0; });
  };
  for (std::size_t k = 0; k < pixels; ++k) {
    if (!transparent(k)) continue;
    std::size_t reference = k - 1;
    // The first pixel has no left neighbour, so it borrows the colour of the first pixel that is
    // not fully transparent. Under Sub that colour then runs through the transparent pixels up to
    // there, with colour residuals of 0 after the first pixel. If the whole row is transparent,
    // the reference is pixel 0 itself.
    if (k == 0) {
      reference = 0;
      for (std::size_t other = 0; other < pixels; ++other) {
        if (!transparent(other)) {
          reference = other;
          break;
        }
      }
    }
    std::uint8_t* pixel = &row[k * bpp];
    for (std::size_t j = 0; j < color_bytes; ++j) {
      const std::uint8_t above = previous[k * bpp + j];
      switch (type) {
        case kFilterSub:
          pixel[j] = row[reference * bpp + j];
          break;
        case kFilterUp:
          pixel[j] = above;
          break;
        case kFilterAverage:
          pixel[j] = k == 0 ? static_cast<std::uint8_t>(above / 2)
                            : static_cast<std::uint8_t>((unsigned{row[(k - 1) * bpp + j]} + above) / 2);
          break;
        case kFilterPaeth:
          // On the first pixel Paeth predicts the byte above, so the residual is 0 unless the
          // reference colour is smaller. With above 50 and reference 30 the byte becomes 30 and
          // the residual 236.
          pixel[j] = k == 0 ? std::min(row[reference * bpp + j], above)
                            : paeth_predictor(row[(k - 1) * bpp + j], above, previous[(k - 1) * bpp + j]);
          break;
        default:
          break;
      }
    }
  }
}

// out[0] = type, out[1..] = the filtered row.
void filter_bytes(std::uint8_t type, std::size_t bpp, std::span<const std::uint8_t> row,
                  std::span<const std::uint8_t> previous, std::vector<std::uint8_t>& out) {
  const std::size_t n = row.size();
  out.resize(n + 1);
  out[0] = type;
  std::uint8_t* dst = out.data() + 1;
  const std::uint8_t* cur = row.data();
  const std::uint8_t* up = previous.data();
  // The first pixel has no left neighbour, so its left and upper-left bytes count as 0 and it gets
  // loops of its own.
  const std::size_t lead = std::min(bpp, n);
  switch (type) {
    case kFilterNone:
      std::copy_n(cur, n, dst);
      break;
    case kFilterSub:
      std::copy_n(cur, lead, dst);
      // Subtraction wraps modulo 256, which a decoder undoes by adding modulo 256: 5 after 10 is
      // stored as 251.
      for (std::size_t i = bpp; i < n; ++i) dst[i] = static_cast<std::uint8_t>(cur[i] - cur[i - bpp]);
      break;
    case kFilterUp:
      for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(cur[i] - up[i]);
      break;
    case kFilterAverage:
      for (std::size_t i = 0; i < lead; ++i) dst[i] = static_cast<std::uint8_t>(cur[i] - up[i] / 2);
      for (std::size_t i = bpp; i < n; ++i) {
        dst[i] = static_cast<std::uint8_t>(cur[i] - (unsigned{cur[i - bpp]} + up[i]) / 2);
      }
      break;
    case kFilterPaeth:
      // With left and upper left 0 the predictor is the byte above.
      for (std::size_t i = 0; i < lead; ++i) dst[i] = static_cast<std::uint8_t>(cur[i] - up[i]);
      for (std::size_t i = bpp; i < n; ++i) {
        dst[i] = static_cast<std::uint8_t>(cur[i] - paeth_predictor(cur[i - bpp], up[i], up[i - bpp]));
      }
      break;
    default:
      marrowkit::internal_error("filter type above 4");
  }
}

// Both conditions guard the raw-pointer reads in filter_bytes and the indexing of `previous`
// during rewriting, so this has to run before either of them.
void check_row(std::size_t bpp, std::size_t row_size, std::size_t previous_size) {
  if (row_size < bpp) marrowkit::internal_error("assertion failed: data.len() >= bpp");
  if (row_size != previous_size) {
    marrowkit::internal_error("assertion failed: row length " + std::to_string(row_size) +
                              " differs from previous row length " + std::to_string(previous_size));
  }
}

// entropy_term(c) = c x floor(log2 c) + 2 x (c - 2^floor(log2 c)), an
// integer approximation of c x log2 c, in wrapping 32-bit arithmetic.
std::uint32_t entropy_term(std::uint32_t count) {
  // `count` must be at least 1: for 0 the exponent wraps and the shift is out of range, so callers
  // skip empty counts. For 6 the exponent is 2 and the result is 6 x 2 + 2 x (6 - 4) = 16, against
  // about 15.5 for the exact value.
  const auto f = static_cast<std::uint32_t>(std::bit_width(count) - 1);
  return count * f + 2 * (count - (std::uint32_t{1} << f));
}

// The per-row scores of the heuristics, with their working tables. A
// score is "better" in the heuristic's own direction; every score is
// mapped so that smaller is better.
class RowScorer {
 public:
  // The pair tables cover all 65536 two-byte values, one bit each for Bigrams and one counter each
  // for BigEnt. score() expects them to be all zero on entry and clears what it set before it
  // returns.
  explicit RowScorer(FilterStrategy strategy) : strategy_(strategy) {
    if (strategy == FilterStrategy::kBigrams) pair_seen_.assign(65536 / 64, 0);
    if (strategy == FilterStrategy::kBigEnt) pair_counts_.assign(65536, 0);
  }

  // The score of one candidate buffer (type byte included), smaller is
  // better, or none when the candidate cannot win (Brute: did not fit).
  // `window` is only used by Brute: the filtered output up to and
  // including the candidate's place.
  std::optional<std::int64_t> score(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> window,
                                    std::vector<std::uint8_t>& brute_out) {
    switch (strategy_) {
      case FilterStrategy::kMinSum: {
        std::uint64_t sum = 0;
        // A byte is read as a signed residual and counted by magnitude: 250 stands for -6 and adds
        // 6, while 128 adds 128.
        for (const std::uint8_t byte : buffer) sum += byte < 128 ? byte : 256u - byte;
        return static_cast<std::int64_t>(sum);
      }
      case FilterStrategy::kEntropy: {
        std::array<std::uint32_t, 256> counts{};
        for (const std::uint8_t byte : buffer) ++counts[byte];
        std::uint32_t sum = 0;
        for (const std::uint32_t count : counts) {
          if (count != 0) sum += entropy_term(count);
        }
        // Repeated values raise the sum, so it is negated to make smaller better: four equal bytes
        // score -8, four different ones 0. Widening to 64 bits before the negation keeps the
        // lowest 32-bit value from overflowing.
        return -std::int64_t{static_cast<std::int32_t>(sum)};
      }
      case FilterStrategy::kBigrams: {
        std::int64_t distinct = 0;
        for (std::size_t i = 0; i + 1 < buffer.size(); ++i) {
          // The high ten bits pick a word and the low six a bit in it: bytes 1 and 2 make pair
          // 258, which is bit 2 of word 4.
          const unsigned pair = unsigned{buffer[i]} << 8 | buffer[i + 1];
          std::uint64_t& word = pair_seen_[pair >> 6];
          const std::uint64_t bit = std::uint64_t{1} << (pair & 63);
          if ((word & bit) == 0) {
            word |= bit;
            ++distinct;
          }
        }
        // Clear only what this candidate set.
        for (std::size_t i = 0; i + 1 < buffer.size(); ++i)
          pair_seen_[(unsigned{buffer[i]} << 8 | buffer[i + 1]) >> 6] = 0;
        return distinct;
      }
      case FilterStrategy::kBigEnt: {
        touched_.clear();
        for (std::size_t i = 0; i + 1 < buffer.size(); ++i) {
          const unsigned pair = unsigned{buffer[i]} << 8 | buffer[i + 1];
          // A pair is recorded when its count leaves 0, so touched_ lists each pair once and the
          // loop below visits just those, not the whole table.
          if (pair_counts_[pair]++ == 0) touched_.push_back(static_cast<std::uint16_t>(pair));
        }
        std::uint32_t sum = 0;
        for (const std::uint16_t pair : touched_) {
          sum += entropy_term(pair_counts_[pair]);
          pair_counts_[pair] = 0;
        }
        return -std::int64_t{static_cast<std::int32_t>(sum)};
      }
      case FilterStrategy::kBrute: {
        // Candidates are compared by real compressed size, taken together with recent output so
        // that matches with earlier rows count. The compressed bytes themselves are not used.
        const std::size_t written = libdeflate_zlib_compress(thread_libdeflate_compressor(1), window.data(),
                                                             window.size(), brute_out.data(), brute_out.size());
        if (written == 0) return std::nullopt;
        return static_cast<std::int64_t>(written);
      }
      default:
        marrowkit::internal_error("not a filter heuristic");
    }
  }

 private:
  FilterStrategy strategy_;
  std::vector<std::uint64_t> pair_seen_;
  std::vector<std::uint32_t> pair_counts_;
  std::vector<std::uint16_t> touched_;
};

// Strategies up to 4 share their numbers with the filter type bytes, which is why
// apply_filter_strategy can cast a fixed strategy straight to a type.
bool is_heuristic(FilterStrategy strategy) {
  return static_cast<std::uint8_t>(strategy) > kFilterPaeth;
}

}  // namespace

std::int64_t heuristic_score(FilterStrategy strategy, std::span<const std::uint8_t> buffer) {
  std::vector<std::uint8_t> unused;
  const std::int64_t score = RowScorer(strategy).score(buffer, {}, unused).value_or(0);
  // Undoes the negation that score() applies to the two entropy heuristics, so callers see the
  // plain sum.
  return strategy == FilterStrategy::kEntropy || strategy == FilterStrategy::kBigEnt ? -score : score;
}

void filter_row(std::uint8_t type, std::size_t bytes_per_pixel, std::span<std::uint8_t> row,
                std::span<const std::uint8_t> previous, std::vector<std::uint8_t>& out, std::size_t alpha_bytes) {
  check_row(bytes_per_pixel, row.size(), previous.size());
  if (alpha_bytes > 0 && type != kFilterNone) {
    rewrite_transparent_pixels(type, bytes_per_pixel, row, previous, alpha_bytes);
  }
  out.clear();
  out.reserve(row.size() + 1);
  filter_bytes(type, bytes_per_pixel, row, previous, out);
}

std::vector<std::uint8_t> apply_filter_strategy(const ImageData& image, FilterStrategy strategy,
                                                bool rewrite_transparent) {
  const std::size_t bpp = bytes_per_pixel(image);
  const std::size_t alpha_bytes =
      rewrite_transparent && has_alpha_channel(image.color_type) ? (image.bit_depth == BitDepth::kSixteen ? 2 : 1) : 0;
  const bool heuristic = is_heuristic(strategy);

  // A first walk only counts the rows, so that the reserve below has room for one type byte per
  // row.
  std::size_t rows = 0;
  for (ScanLineIterator lines(image, false); lines.next();) ++rows;
  std::vector<std::uint8_t> out;
  out.reserve(image.data.size() + rows);

  std::optional<RowScorer> scorer;
  if (heuristic) scorer.emplace(strategy);
  const std::span<const std::uint8_t> data(image.data);
  std::vector<std::uint8_t> zero_row;
  // The previous row as filtered against: a zero row, a row of the image
  // data, or (with rewriting) a rewritten copy in previous_storage.
  std::span<const std::uint8_t> previous;
  std::vector<std::uint8_t> previous_storage;
  std::optional<std::uint8_t> previous_pass;
  // row_copy is scratch for the candidate being tried, and best_row holds the rewritten row behind
  // `best`. They trade places by swap, so a later candidate does not overwrite the kept row.
  std::vector<std::uint8_t> row_copy;
  std::vector<std::uint8_t> best_row;
  std::vector<std::uint8_t> candidate;
  std::vector<std::uint8_t> best;
  std::vector<std::uint8_t> brute_out;

  // The row that `type` filters: the image's own bytes, or a rewritten
  // copy in `copy` when transparent pixels may be rewritten.
  auto prepare_row = [&](std::uint8_t type, std::span<const std::uint8_t> row,
                         std::vector<std::uint8_t>& copy) -> std::span<const std::uint8_t> {
    check_row(bpp, row.size(), previous.size());
    if (alpha_bytes == 0 || type == kFilterNone) return row;
    copy.assign(row.begin(), row.end());
    rewrite_transparent_pixels(type, bpp, copy, previous, alpha_bytes);
    return copy;
  };

  ScanLineIterator lines(image, false);
  std::size_t offset = 0;
  while (const auto range = lines.next()) {
    const std::span<const std::uint8_t> row = data.subspan(offset, range->length);
    offset += range->length;
    // When a row carries no pass number, the first row already equals the empty previous_pass and
    // counts as the same pass; the size test below is then what supplies the zero row.
    const bool same_pass = range->pass == previous_pass;
    if (!same_pass || previous.size() != row.size()) {
      zero_row.assign(row.size(), 0);
      previous = zero_row;
    }

    std::span<const std::uint8_t> kept_row;
    if (!heuristic) {
      auto type = static_cast<std::uint8_t>(strategy);
      // At the start of a numbered pass there is no row above, so Up, Average and Paeth fall back
      // to None; Sub only looks left and stays.
      if (!same_pass && type >= kFilterUp) type = kFilterNone;
      kept_row = prepare_row(type, row, row_copy);
      filter_bytes(type, bpp, kept_row, previous, best);
      if (kept_row.data() == row_copy.data()) {
        std::swap(best_row, row_copy);
        kept_row = best_row;
      }
    } else {
      const std::uint8_t last_type = same_pass ? kFilterPaeth : kFilterSub;
      std::size_t window_start = 0;
      if (strategy == FilterStrategy::kBrute) {
        // Brute appends room for this row and writes each candidate into it, so the window can be
        // one contiguous span. It covers at most four rows of this length: with 100-byte rows, up
        // to 404 bytes, the last 101 being the candidate.
        out.resize(out.size() + row.size() + 1);
        const std::size_t window = std::min(out.size(), 4 * (row.size() + 1));
        window_start = out.size() - window;
        brute_out.resize(libdeflate_zlib_compress_bound(thread_libdeflate_compressor(1), window));
      }
      std::optional<std::int64_t> best_score;
      for (std::uint8_t type = kFilterNone; type <= last_type; ++type) {
        const std::span<const std::uint8_t> filtered_row = prepare_row(type, row, row_copy);
        filter_bytes(type, bpp, filtered_row, previous, candidate);
        std::span<const std::uint8_t> window;
        if (strategy == FilterStrategy::kBrute) {
          std::copy(candidate.begin(), candidate.end(), out.end() - static_cast<std::ptrdiff_t>(candidate.size()));
          window = std::span<const std::uint8_t>(out).subspan(window_start);
        }
        const std::optional<std::int64_t> score = scorer->score(candidate, window, brute_out);
        // The first candidate stands until a strictly better one comes.
        if (type == kFilterNone || (score && (!best_score || *score < *best_score))) {
          // While best_score is empty, the next candidate that has a score replaces the first one.
          if (score) best_score = score;
          std::swap(best, candidate);
          if (filtered_row.data() == row_copy.data()) {
            std::swap(best_row, row_copy);
            kept_row = best_row;
          } else {
            kept_row = filtered_row;
          }
        }
      }
      // Takes the trial slot off again, since the winner is appended below for all strategies
      // alike.
      if (strategy == FilterStrategy::kBrute) out.resize(out.size() - row.size() - 1);
    }
    out.insert(out.end(), best.begin(), best.end());
    // The next row must be filtered against what a decoder will have rebuilt, which is the
    // rewritten copy if one was kept. The swap moves it out of best_row, which the next row
    // reuses.
    if (kept_row.data() == best_row.data()) {
      std::swap(previous_storage, best_row);
      previous = previous_storage;
    } else {
      previous = kept_row;
    }
    previous_pass = range->pass;
  }
  return out;
}

}  // namespace ferncrest

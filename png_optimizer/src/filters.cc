#include "png_optimizer/src/filters.h"

#include <optional>
#include <span>
#include <utility>

#include "png_optimizer/src/png/scan_lines.h"
#include "png_optimizer/src/row_filter.h"
#include "png_optimizer/src/row_scorer.h"

namespace ferncrest {
namespace {

RowLayout row_layout(const ImageData& image, bool rewrite_transparent) {
  std::size_t alpha_bytes = 0;
  if (rewrite_transparent && has_alpha_channel(image.color_type)) {
    alpha_bytes = image.bit_depth == BitDepth::kSixteen ? 2 : 1;
  }
  return {bytes_per_pixel(image), alpha_bytes};
}

// Strategies up to 4 share their numbers with the filter type bytes, which is why
// apply_filter_strategy can cast a fixed strategy straight to a type.
bool is_heuristic(FilterStrategy strategy) {
  return static_cast<std::uint8_t>(strategy) > kFilterPaeth;
}

// Filters the rows of one image in order, each against the row before it
// as that row was filtered (rewritten or not), and appends them to the
// output.
class StrategyRun {
 public:
  StrategyRun(FilterStrategy strategy, RowLayout layout, std::vector<std::uint8_t>& out)
      : strategy_(strategy), layout_(layout), out_(out) {
    if (is_heuristic(strategy)) scorer_.emplace(strategy);
  }

  // `pass`: the row's Adam7 pass, 1 to 7, or 0 when the image is not
  // interlaced.
  void add_row(std::span<const std::uint8_t> row, std::uint8_t pass) {
    // The first row of the image and of each Adam7 pass is filtered
    // against zeros.
    const bool same_pass = pass == previous_pass_;
    if (!same_pass || previous_row_.size() != row.size()) {
      zero_row_.assign(row.size(), 0);
      previous_row_ = zero_row_;
    }
    FilteredRow& chosen = scorer_ ? choose(row, same_pass) : filter_fixed(row, same_pass);
    out_.insert(out_.end(), chosen.bytes().begin(), chosen.bytes().end());
    previous_row_ = chosen.keep_row(previous_storage_);
    previous_pass_ = pass;
  }

 private:
  // The strategy's own type, except that Up, Average and Paeth filter the
  // first row of each Adam7 pass with None.
  FilteredRow& filter_fixed(std::span<const std::uint8_t> row, bool same_pass) {
    auto type = static_cast<std::uint8_t>(strategy_);
    if (!same_pass && type >= kFilterUp) type = kFilterNone;
    candidate_.filter(type, layout_, row, previous_row_);
    return candidate_;
  }

  // Every type in turn (only None and Sub on the first row of an Adam7
  // pass); the first one stands until one of strictly smaller cost comes.
  FilteredRow& choose(std::span<const std::uint8_t> row, bool same_pass) {
    const std::uint8_t last_type = same_pass ? kFilterPaeth : kFilterSub;
    scorer_->begin_row(out_, row.size() + 1);
    std::optional<std::int64_t> best_cost;
    for (std::uint8_t type = kFilterNone; type <= last_type; ++type) {
      candidate_.filter(type, layout_, row, previous_row_);
      const std::optional<std::int64_t> cost = scorer_->cost(candidate_.bytes());
      if (type == kFilterNone || (cost && (!best_cost || *cost < *best_cost))) {
        if (cost) best_cost = cost;
        std::swap(best_, candidate_);
      }
    }
    return best_;
  }

  FilterStrategy strategy_;
  RowLayout layout_;
  std::vector<std::uint8_t>& out_;
  std::optional<RowScorer> scorer_;
  // The row being tried, and the best one so far.
  FilteredRow candidate_;
  FilteredRow best_;
  // What the next row is filtered against: the last row appended, as it
  // was filtered (the image's own bytes or, rewritten, previous_storage_),
  // or zero_row_.
  std::span<const std::uint8_t> previous_row_;
  std::vector<std::uint8_t> previous_storage_;
  std::vector<std::uint8_t> zero_row_;
  std::uint8_t previous_pass_ = 0;
};

}  // namespace

std::vector<std::uint8_t> apply_filter_strategy(const ImageData& image, FilterStrategy strategy,
                                                bool rewrite_transparent) {
  std::size_t rows = 0;
  for (ScanLineIterator lines(image, false); lines.next();) ++rows;
  std::vector<std::uint8_t> out;
  out.reserve(image.data.size() + rows);
  StrategyRun run(strategy, row_layout(image, rewrite_transparent), out);
  const std::span<const std::uint8_t> data(image.data);
  ScanLineIterator lines(image, false);
  std::size_t offset = 0;
  while (const auto range = lines.next()) {
    // The pass goes on as a plain byte: handing on the optional itself
    // made every row wait on one load of two bytes the iterator had just
    // stored apart, which showed in the filter benchmarks.
    run.add_row(data.subspan(offset, range->length), range->pass.value_or(0));
    offset += range->length;
  }
  return out;
}

}  // namespace ferncrest

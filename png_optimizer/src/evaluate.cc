/*
 * Filters and compresses an image once per strategy and keeps the result with the smallest
 * estimated file size. Each success can lower the limit for the compressions after it, across
 * images too, while the ordering tuple settles ties. Taking the best candidate out does not reset
 * the limit, so later images still compete with earlier sizes.
 */
#include "png_optimizer/src/evaluate.h"

#include <string>
#include <tuple>
#include <utility>

#include "png_optimizer/src/deflate/deflater.h"
#include "png_optimizer/src/filters.h"
#include "png_optimizer/src/log_targets.h"
#include "png_optimizer/src/padded.h"

namespace ferncrest {
namespace {

auto ordering(const Candidate& candidate, std::uint64_t size) {
  return std::make_tuple(size, candidate.image->data.size(), bits(candidate.image->bit_depth),
                         static_cast<std::uint8_t>(candidate.filter), candidate.nth);
}

}  // namespace

std::uint64_t estimated_output_size(const ImageData& image, std::uint64_t compressed_length) {
  std::uint64_t added = 0;
  if (const auto* gray = std::get_if<Grayscale>(&image.color_type); gray && gray->transparent_shade) {
    added = 14;
  } else if (const auto* rgb = std::get_if<Rgb>(&image.color_type); rgb && rgb->transparent_color) {
    added = 18;
  } else if (const auto* indexed = std::get_if<Indexed>(&image.color_type)) {
    const std::uint64_t n = indexed->palette.size();
    std::uint64_t translucent = 0;
    for (const Rgba8& entry : indexed->palette) translucent += entry.a != 255 ? 1 : 0;
    // A chunk costs 12 bytes besides its payload. Four opaque entries add 3 * 4 + 12 = 24; if one
    // is translucent, tRNS brings that to 3 * 4 + 24 + 1 = 37.
    added = translucent == 0 ? 3 * n + 12 : 3 * n + 24 + translucent;
  }
  return compressed_length + added;
}

CandidateEvaluator::CandidateEvaluator(const OptimizationDeadline& deadline, FilterSet filters, std::uint8_t level,
                                       bool rewrite_transparent)
    : deadline_(deadline), filters_(std::move(filters)), level_(level), rewrite_transparent_(rewrite_transparent) {}

void CandidateEvaluator::evaluate_candidate(SharedImage image) {
  const std::uint64_t nth = next_nth_++;
  for (const FilterStrategy filter : filters_) {
    if (deadline_.passed()) continue;
    std::vector<std::uint8_t> filtered = apply_filter_strategy(*image, filter, rewrite_transparent_);
    auto compressed = compress_with_libdeflate(filtered, level_, limit_.limit());
    auto describe = [&] {
      return "Eval: " + display_text(image->bit_depth) + "-bit " + padded(display_text(image->color_type), 20) + "  " +
             padded(display_text(filter), 8);
    };
    if (!compressed) {
      log(Level::kTrace, kEvaluateTarget,
          [&] { return describe() + "  >" + std::to_string(compressed.error().value()) + " bytes"; });
      continue;
    }
    const std::uint64_t size = estimated_output_size(*image, compressed->size());
    // The limit holds estimated sizes but bounds compressed lengths. The estimate is never below
    // the length, so a stream rejected for exceeding it could not have won.
    limit_.lower(size);
    log(Level::kTrace, kEvaluateTarget, [&] { return describe() + "   " + std::to_string(size) + " bytes"; });

    Candidate candidate{image, std::move(*compressed), std::move(filtered), nth, filter};
    // Fitting the limit is not yet winning: under a limit of 500, a 495-byte stream with 24
    // palette bytes counts as 519 and loses here.
    if (!best_ || !(ordering(*best_, best_size_) < ordering(candidate, size))) {
      best_ = std::move(candidate);
      best_size_ = size;
    }
  }
}

}  // namespace ferncrest

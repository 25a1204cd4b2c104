/*
 * Turns one image into the compressed stream to be written, in two rounds. The first runs the
 * reductions, which pass a working image along, keep a reference image as fallback and submit
 * uncertain results to a shared evaluator. The evaluator's best candidate, or else the reference,
 * becomes the chosen image, and its format is compared with the input to see whether going on is
 * worthwhile. The second round picks the filter and compresses with the run's own deflater,
 * reusing first-round measurements where it can.
 */
#include "png_optimizer/src/optimize_image_data.h"

#include <string>

#include "png_optimizer/src/evaluate.h"
#include "png_optimizer/src/filter_trial.h"
#include "png_optimizer/src/interlace.h"
#include "png_optimizer/src/log_targets.h"
#include "png_optimizer/src/padded.h"
#include "png_optimizer/src/reduction/alpha.h"
#include "png_optimizer/src/reduction/bit_depth.h"
#include "png_optimizer/src/reduction/color.h"
#include "png_optimizer/src/reduction/palette.h"

namespace ferncrest {
namespace {

bool is_8_bit_indexed(const ImageData& image) {
  return image.bit_depth == BitDepth::kEight && std::holds_alternative<Indexed>(image.color_type);
}

bool has_transparent_value(const ColorType& color_type) {
  const auto* gray = std::get_if<Grayscale>(&color_type);
  const auto* rgb = std::get_if<Rgb>(&color_type);
  return (gray && gray->transparent_shade) || (rgb && rgb->transparent_color);
}

// How much smaller `to` is than `from`; negative when larger.
std::int64_t saving(const ImageData& from, const ImageData& to) {
  // Both sizes are unsigned, so they are cast before subtracting: going from 100 to 140 bytes
  // gives -40 rather than a huge positive number.
  return static_cast<std::int64_t>(from.data.size()) - static_cast<std::int64_t>(to.data.size());
}

void log_result(DeflaterChoice deflater, FilterStrategy filter, std::size_t length) {
  log(Level::kDebug, kFerncrestTarget, [] { return std::string("Found better combination:"); });
  log(Level::kDebug, kFerncrestTarget, [&] {
    return "    zc = " + display_text(deflater) + "  f = " + padded(display_text(filter), 8) + "  " +
           std::to_string(length) + " bytes";
  });
}

// The reductions. Steps 2 to 6 replace the single image; from step 7 on a
// result may only be submitted to the evaluator, or replace the reference
// image that is taken when no candidate is kept.
class Reductions {
 public:
  // working_ is declared before reference_ and so initialised first: it copies the pointer before
  // reference_ moves it away. Swapping the two declarations would leave working_ empty.
  Reductions(SharedImage image, const OptimizationOptions& options, const OptimizationDeadline& deadline,
             CandidateEvaluator& evaluator)
      : options_(options), deadline_(deadline), evaluator_(evaluator), working_(image), reference_(std::move(image)) {}

  // Returns the reference image.
  SharedImage run() {
    const OptimizationOptions& o = options_;
    // Comes first because cleared pixels help later steps: a fully transparent red pixel becomes
    // 0, 0, 0, 0 and no longer stops the image from counting as gray.
    if (step(o.alpha_optimizations) && has_alpha_channel(working_->color_type)) {
      replace(zero_transparent_pixels(*working_));
    }
    if (step(o.reduce_bit_depth) && working_->bit_depth == BitDepth::kSixteen) {
      replace(narrow_16_bit_samples(*working_, o.scale_16_bit));
    }
    if (step(o.reduce_color_type && o.reduce_grayscale) &&
        (std::holds_alternative<Rgb>(working_->color_type) || std::holds_alternative<Rgba>(working_->color_type))) {
      replace(collapse_gray_channels(*working_));
    }
    // Low depths are widened because the palette steps below take 8-bit images only; the packing
    // at the end can narrow the samples again.
    if (step(o.reduce_bit_depth) && bits(working_->bit_depth) < 8) replace(unpack_samples_to_8_bit(*working_));
    // The size test upholds compact_palette's precondition of at least 2 entries.
    if (step(o.reduce_palette) && is_8_bit_indexed(*working_) &&
        std::get<Indexed>(working_->color_type).palette.size() >= 2) {
      replace(compact_palette(*working_, o.alpha_optimizations));
    }

    if (step(o.reduce_color_type) && has_alpha_channel(working_->color_type)) {
      if (SharedImage opaque = remove_alpha_channel(*working_, o.alpha_optimizations)) {
        working_ = opaque;
        // Later steps build on the opaque image either way; only its standing differs. With a
        // transparent value, 30 x 30 RGBA pixels save 900 bytes and are just submitted, while 40 x
        // 30 save 1200 and become the reference. Without one, the result is taken at any saving.
        if (has_transparent_value(opaque->color_type) &&
            saving(*reference_, *opaque) < static_cast<std::int64_t>(kAlphaRemovalSavingTaken)) {
          submit(opaque);
        } else {
          reference_ = opaque;
        }
      }
    }
    if (step(o.reduce_palette)) {
      // Sorting leaves the data size unchanged, so only a measurement can tell whether it helps;
      // the reference keeps the earlier order.
      if (SharedImage sorted = reorder_palette(*working_)) {
        working_ = sorted;
        submit(sorted);
      }
    }
    SharedImage palette_candidate;
    if (o.reduce_color_type) {
      // The expanded image is submitted but does not become working_, so packing below still sees
      // the indexed image, and the conversion to a palette that follows is not tried on it.
      if (!deadline_.passed() && is_8_bit_indexed(*working_)) {
        if (SharedImage expanded = expand_palette_to_channels(*working_, o.reduce_grayscale)) submit(expanded);
      }
      if (!deadline_.passed() && working_->bit_depth == BitDepth::kEight &&
          !std::holds_alternative<Indexed>(working_->color_type) &&
          (o.reduce_grayscale || std::holds_alternative<Rgb>(working_->color_type) ||
           std::holds_alternative<Rgba>(working_->color_type))) {
        if ((palette_candidate = convert_to_palette(*working_))) {
          // For 8-bit RGB, 100 x 100 pixels go from 30000 to 10000 bytes, a saving of 20000 that
          // is one short, so the result is only submitted. At 200 x 200 the saving is 80000 and it
          // becomes the reference.
          if (saving(*working_, *palette_candidate) < static_cast<std::int64_t>(kPaletteConversionSavingTaken)) {
            submit(palette_candidate);
          } else {
            reference_ = palette_candidate;
          }
        }
      }
    }
    if (step(o.reduce_bit_depth)) {
      SharedImage packed = pack_samples_to_low_bit_depth(*working_);
      // An RGB or alpha working image cannot be packed, but its palette version may be, for
      // instance to 4 bits with up to 16 colours.
      if (!packed && palette_candidate) packed = pack_samples_to_low_bit_depth(*palette_candidate);
      if (packed) submit(packed);
    }
    // The reference is measured only when it has rivals. If nothing was submitted, the evaluator
    // stays empty and optimize_image_data falls back to the returned reference.
    if (submitted_) evaluator_.evaluate_candidate(reference_);
    return reference_;
  }

 private:
  // Whether a step whose option flags are `enabled` runs: the deadline is
  // checked only for enabled steps.
  bool step(bool enabled) const {
    return enabled && !deadline_.passed();
  }
  // Steps 2 to 6: the working image is also the reference.
  void replace(SharedImage image) {
    // A reduction that does not apply yields nullptr, and both images then stay as they were.
    if (!image) return;
    working_ = image;
    reference_ = std::move(image);
  }
  void submit(const SharedImage& image) {
    evaluator_.evaluate_candidate(image);
    submitted_ = true;
  }

  const OptimizationOptions& options_;
  const OptimizationDeadline& deadline_;
  CandidateEvaluator& evaluator_;
  // The image that the next reduction starts from; from step 7 on it may be ahead of reference_.
  SharedImage working_;
  SharedImage reference_;
  bool submitted_ = false;
};

// Pixel data is not compared, so an image whose transparent pixels were merely cleared still
// counts as the same format.
bool same_format(const ImageData& a, const ImageData& b) {
  return a.color_type == b.color_type && a.bit_depth == b.bit_depth && a.interlaced == b.interlaced;
}

std::optional<FilterTrialResult> run_full_trials(const SharedImage& image, FilterSet filters,
                                                 const OptimizationOptions& options,
                                                 const OptimizationDeadline& deadline) {
  // The set is a copy, so the caller's options stay untouched. An empty set still gets one trial:
  // a 4-bit image uses kNone, an 8-bit one kBigrams.
  if (filters.empty()) filters.insert(bits(image->bit_depth) < 8 ? FilterStrategy::kNone : FilterStrategy::kBigrams);
  log(Level::kDebug, kFerncrestTarget, [&] { return "Trying: " + std::to_string(filters.size()) + " filters"; });
  BestSizeLimit limit;
  const FilterTrialContext context{deadline, image, options, limit};
  std::optional<FilterTrialResult> best;
  for (const FilterStrategy filter : filters) {
    auto result = run_filter_trial(context, filter);
    if (!result) continue;
    // On equal sizes the lower filter value wins, so the outcome does not depend on the order of
    // the trials. Trials without a result are skipped, and if none succeeds the returned value is
    // absent.
    if (!best || result->idat_data.size() < best->idat_data.size() ||
        (result->idat_data.size() == best->idat_data.size() && result->filter < best->filter)) {
      best = std::move(result);
    }
  }
  return best;
}

std::optional<FilterTrialResult> run_quick_evaluation(const SharedImage& image, FilterSet filters,
                                                      std::optional<Candidate> candidate,
                                                      const OptimizationOptions& options,
                                                      const OptimizationDeadline& deadline) {
  // A candidate brings its own filter and stream from the first round. If the set held just these
  // two filters it is now empty, and the evaluation below is skipped.
  if (candidate) {
    // Measured already in the first round.
    filters.erase(FilterStrategy::kNone);
    filters.erase(FilterStrategy::kBigrams);
  }
  if (!filters.empty()) {
    log(Level::kTrace, kFerncrestTarget, [&] { return "Evaluating: " + std::to_string(filters.size()) + " filters"; });
    CandidateEvaluator evaluator(deadline, filters, kEvaluationLevel, options.alpha_optimizations);
    // Passes on the size to beat. The code below replaces the candidate by whatever take_best
    // returns without comparing sizes itself, so it relies on this limit.
    if (candidate) evaluator.limit().lower(candidate->idat_data.size());
    evaluator.evaluate_candidate(image);
    if (auto better = evaluator.take_best()) candidate = std::move(better);
  }
  if (!candidate) return std::nullopt;
  const DeflaterChoice deflater = options.deflater_choice;
  // At or below the evaluation level, the stream already measured is used as it is: a run at
  // libdeflate level 3 gets the level 5 stream, while level 9 or another compressor goes on to
  // compress the filtered data again.
  if (deflater.kind == DeflaterChoice::Kind::kLibdeflate && deflater.value <= kEvaluationLevel) {
    return FilterTrialResult{candidate->filter, std::move(candidate->idat_data)};
  }
  log(Level::kDebug, kFerncrestTarget, [&] { return "Trying: " + std::string(display_text(candidate->filter)); });
  // A fresh limit keeps the evaluation's size from carrying over to the final compression.
  BestSizeLimit limit;
  return compress_candidate(candidate->filtered_data, options, candidate->filter, limit);
}

}  // namespace

std::optional<OptimizedImageData> optimize_image_data(SharedImage input, const OptimizationOptions& options,
                                                      const OptimizationDeadline& deadline) {
  CandidateEvaluator evaluator(deadline, {FilterStrategy::kNone, FilterStrategy::kBigrams}, kEvaluationLevel, false);

  // input is kept beside the working copy because the format check below needs the original. A
  // changed interlacing therefore counts as a new format even if no reduction applies.
  SharedImage image = input;
  if (options.target_interlacing && *options.target_interlacing != image->interlaced) {
    image = *options.target_interlacing == InterlaceMode::kAdam7 ? interlace_adam7(*image) : deinterlace_adam7(*image);
  }
  const SharedImage reference = Reductions(std::move(image), options, deadline, evaluator).run();

  std::optional<Candidate> candidate = evaluator.take_best();
  // Must copy the image pointer now, as candidate is moved from further down. take_best likewise
  // has to follow run, which fills the evaluator.
  const SharedImage chosen = candidate ? candidate->image : reference;
  if (!same_format(*chosen, *input)) {
    log(Level::kDebug, kFerncrestTarget, [&] {
      return "Reducing image to " + display_text(chosen->bit_depth) + "-bit " + display_text(chosen->color_type) +
             ", " + display_text(chosen->interlaced);
    });
  } else if (!options.recompress_unchanged) {
    // Same format and no forced recompression: a measured candidate is returned with its
    // evaluation stream, and without one the absent result tells the caller there is nothing new.
    if (!candidate) return std::nullopt;
    log_result(DeflaterChoice::libdeflate(kEvaluationLevel), candidate->filter, candidate->idat_data.size());
    return OptimizedImageData{chosen, std::move(candidate->idat_data), {}};
  }

  // Quick evaluation needs something to compare. With one filter and no candidate, or an empty set
  // and no candidate, the full trials run instead and supply a default filter if necessary.
  const bool quick = options.quick_filter_evaluation && (options.filter_set.size() > 1 || candidate);
  std::optional<FilterTrialResult> result =
      quick ? run_quick_evaluation(chosen, options.filter_set, std::move(candidate), options, deadline)
            : run_full_trials(chosen, options.filter_set, options, deadline);
  if (!result) return std::nullopt;
  log_result(options.deflater_choice, result->filter, result->idat_data.size());
  return OptimizedImageData{chosen, std::move(result->idat_data), {}};
}

}  // namespace ferncrest

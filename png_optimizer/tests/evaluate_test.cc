/*
 * Tests how candidate images are measured, ranked and logged. Candidates are single rows of seeded
 * noise, whose compressed size follows their width, so a test can make one image smaller than
 * another or hit a limit to the byte. CandidateEvaluator takes candidates one by one and hands out
 * its best once; its limit tightens to the best size so far. The log lines are compared as text,
 * because they show whether a size was measured or only found to be over the limit.
 */
#include "png_optimizer/src/evaluate.h"

#include <gtest/gtest.h>

#include <random>

#include "png_optimizer/src/deflate/deflater.h"
#include "png_optimizer/src/filter_trial.h"
#include "png_optimizer/src/filters.h"
#include "testing/log_capture.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marrowkit::logging::Level;

// One seed yields the same bytes at any width, so a wider image is the narrower one with more
// bytes at its end.
SharedImage noise(std::uint32_t width, unsigned seed) {
  std::mt19937 random(seed);
  Bytes data(width);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  return make_image(Grayscale{}, width, 1, InterlaceMode::kNonInterlaced, BitDepth::kEight, std::move(data));
}

// Uses level 5 and no rewriting, the same settings the evaluators below are built with, so its
// sizes can be compared with theirs. Without a limit the result is expected to hold a value.
std::uint64_t compressed_size(const ImageData& image, FilterStrategy filter) {
  return compress_with_libdeflate(apply_filter_strategy(image, filter, false), 5, std::nullopt)->size();
}

// A PNG chunk costs 12 bytes besides its content. A transparent shade adds 2 bytes (100 + 12 + 2 =
// 114) and a transparent colour 6 (118). A palette adds 3 bytes an entry; in the last case there
// are two chunks, hence 24, and the final 2 equals the number of entries with alpha below 255.
TEST(EstimatedOutputSize, AddsTheChunksOfTheColorType) {
  const auto size_of = [](ColorType color_type) {
    return estimated_output_size(
        ImageData{std::move(color_type), 1, 1, InterlaceMode::kNonInterlaced, BitDepth::kEight, {}}, 100);
  };
  EXPECT_EQ(size_of(Grayscale{}), 100u);
  EXPECT_EQ(size_of(Grayscale{7}), 114u);
  EXPECT_EQ(size_of(Rgb{}), 100u);
  EXPECT_EQ(size_of(Rgb{Rgb16{1, 2, 3}}), 118u);
  EXPECT_EQ(size_of(Rgba{}), 100u);
  EXPECT_EQ(size_of(Indexed{{{1, 2, 3, 255}, {4, 5, 6, 255}}}), 100u + 6 + 12);
  EXPECT_EQ(size_of(Indexed{{{1, 2, 3, 0}, {4, 5, 6, 255}, {7, 8, 9, 128}}}), 100u + 9 + 24 + 2);
}

TEST(CandidateEvaluator, KeepsTheSmallestAndOnEqualTermsTheFirst) {
  const OptimizationDeadline deadline(std::nullopt);
  CandidateEvaluator evaluator(deadline, {FilterStrategy::kNone, FilterStrategy::kBigrams}, 5, false);
  const SharedImage big = noise(300, 1);
  const SharedImage first = noise(200, 2);
  // Equal in content but a separate object, so the comparison of image pointers below tells which
  // of the two was kept.
  const SharedImage twin =
      make_image(first->color_type, first->width, first->height, first->interlaced, first->bit_depth, first->data);
  evaluator.evaluate_candidate(big);
  evaluator.evaluate_candidate(first);
  evaluator.evaluate_candidate(twin);
  const auto best = evaluator.take_best();
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->image, first);
  // Candidates count from 0: big is 0, first is 1.
  EXPECT_EQ(best->nth, 1u);
  // On noise Bigrams picks None for the row, so both filters give one
  // size, and None wins by its order.
  EXPECT_EQ(best->filter, FilterStrategy::kNone);
  EXPECT_EQ(best->filtered_data, apply_filter_strategy(*first, FilterStrategy::kNone, false));
  // The limit outlives the result: it still holds the best size after take_best has emptied the
  // evaluator.
  EXPECT_EQ(evaluator.limit().get(), best->idat_data.size());
  EXPECT_FALSE(evaluator.take_best().has_value());
}

// With the filters listed the other way round None still wins, so a tie is settled by the order of
// the filters themselves and not by their place in the list.
TEST(CandidateEvaluator, NoneBeatsBigramsOfEqualSizeInEitherOrder) {
  const OptimizationDeadline deadline(std::nullopt);
  CandidateEvaluator evaluator(deadline, {FilterStrategy::kBigrams, FilterStrategy::kNone}, 5, false);
  evaluator.evaluate_candidate(noise(100, 3));
  EXPECT_EQ(evaluator.take_best()->filter, FilterStrategy::kNone);
}

// A candidate is measured while its stream fits in the limit + 9 bytes,
// and logged as over the limit beyond that.
TEST(CandidateEvaluator, MeasuresUpToNineBytesPastTheLimit) {
  const SharedImage reference = noise(100, 4);
  const std::uint64_t limit = compressed_size(*reference, FilterStrategy::kNone);
  std::uint32_t width = 100;
  while (compressed_size(*noise(width, 5), FilterStrategy::kNone) < limit + 9) ++width;
  // The loop stops at the first width that reaches limit + 9. These checks make sure it did not
  // jump past that size and that one more pixel costs exactly one byte, which the two cases below
  // depend on.
  ASSERT_EQ(compressed_size(*noise(width, 5), FilterStrategy::kNone), limit + 9);
  ASSERT_EQ(compressed_size(*noise(width + 1, 5), FilterStrategy::kNone), limit + 10);

  for (const auto& [extra, fits] : {std::pair{0u, true}, std::pair{1u, false}}) {
    // A new capture for each case, so the count of two lines, one for each candidate, holds both
    // times.
    const marrowkit::testing::LogCapture log(Level::kTrace, "ferncrest");
    const OptimizationDeadline deadline(std::nullopt);
    CandidateEvaluator evaluator(deadline, {FilterStrategy::kNone}, 5, false);
    evaluator.evaluate_candidate(reference);
    evaluator.evaluate_candidate(noise(width + extra, 5));
    const auto lines = log.messages(Level::kTrace, "ferncrest::evaluate");
    ASSERT_EQ(lines.size(), 2u);
    const std::string head = "Eval: 8-bit Grayscale" + std::string(13, ' ') + "None" + std::string(4, ' ');
    EXPECT_EQ(lines[0], head + "   " + std::to_string(limit) + " bytes");
    // The > sign takes the place of the last padding space, which keeps the numbers in one column.
    // A candidate over the limit is logged with the limit, as its own size is not known.
    EXPECT_EQ(lines[1], fits ? head + "   " + std::to_string(limit + 9) + " bytes"
                             : head + "  >" + std::to_string(limit) + " bytes");
    // A candidate within the nine extra bytes is measured but is still larger than the reference,
    // so it does not replace it.
    EXPECT_EQ(evaluator.take_best()->image, reference);
  }
}

TEST(CandidateEvaluator, SkipsEveryFilterOncePastTheDeadline) {
  // The start is set three seconds back, so the time limit has run out before the first candidate
  // arrives.
  const OptimizationDeadline deadline(TimeLimit{0, 1}, OptimizationDeadline::Clock::now() - std::chrono::seconds(3));
  const marrowkit::testing::LogCapture log(Level::kTrace, "ferncrest");
  CandidateEvaluator evaluator(deadline, {FilterStrategy::kNone, FilterStrategy::kBigrams}, 5, false);
  evaluator.evaluate_candidate(noise(10, 6));
  evaluator.evaluate_candidate(noise(10, 7));
  EXPECT_FALSE(evaluator.take_best().has_value());
  // Two candidates with two filters each still give a single warning, and it names the time
  // elapsed, not the limit.
  EXPECT_EQ(log.messages(Level::kWarn, "ferncrest"), std::vector<std::string>{"Timed out after 3 second(s)"});
}

TEST(FilterTrial, CompressesWithTheRunsCompressorUnderTheSharedLimit) {
  const marrowkit::testing::LogCapture log(Level::kTrace, "ferncrest");
  const OptimizationDeadline deadline(std::nullopt);
  OptimizationOptions options;
  options.deflater_choice = DeflaterChoice::libdeflate(9);
  BestSizeLimit limit;
  const SharedImage image = noise(50, 8);
  // The context shares the limit with the test: the first trial lowers it, and the later
  // limit.lower acts on the second trial without a new context.
  const FilterTrialContext context{deadline, image, options, limit};
  const auto none = run_filter_trial(context, FilterStrategy::kNone);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(limit.get(), none->idat_data.size());
  const std::uint64_t n = limit.get();
  // One byte below the known size is enough to reject the same trial, so the nine bytes of room
  // that CandidateEvaluator allows do not apply here.
  limit.lower(n - 1);
  EXPECT_FALSE(run_filter_trial(context, FilterStrategy::kNone).has_value());
  EXPECT_EQ(log.messages(Level::kTrace, "ferncrest"),
            (std::vector<std::string>{"    zc = 9  f = None      " + std::to_string(n) + " bytes",
                                      "    zc = 9  f = None     >" + std::to_string(n - 1) + " bytes"}));
}

}  // namespace
}  // namespace ferncrest

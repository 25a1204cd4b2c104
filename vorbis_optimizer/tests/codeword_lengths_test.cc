/*
 * Checks codeword lengths computed from entry counts in three ways: against fixed tables, against
 * the cost of an independently built Huffman code, and, for the length-limited algorithm, against
 * an exhaustive search. Two properties carry the random tests. The Kraft sum shows that the code
 * is complete, with no code space left over or used twice, and the cost shows that no shorter code
 * was possible. Neither is enough alone, since a complete code can still be wasteful.
 */
#include "vorbis_optimizer/src/vorbis/codeword_lengths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <queue>
#include <random>
#include <vector>

namespace sablewren {
namespace {

// Takes plain counts and returns plain vectors, so that the tests can compare with literals; each
// call starts from a fresh codebook.
std::vector<std::uint64_t> lengths_of(std::vector<std::uint64_t> counts) {
  VorbisCodebook codebook;
  codebook.entry_frequencies = std::move(counts);
  const auto lengths = compute_codeword_lengths(codebook);
  return {lengths.begin(), lengths.end()};
}

// Sum of 2^-length over the used entries, scaled by 2^32.
std::uint64_t kraft_sum(const std::vector<std::uint64_t>& lengths) {
  // A complete code gives exactly 2^32: lengths 1, 3, 3, 2 add 2^31 + 2^29 + 2^29 + 2^30. Length 0
  // marks an unused entry and takes no code space, so it must not count as 2^32.
  std::uint64_t sum = 0;
  for (const auto length : lengths) sum += length == 0 ? 0 : std::uint64_t{1} << (32 - length);
  return sum;
}

std::uint64_t cost(const std::vector<std::uint64_t>& counts, const std::vector<std::uint64_t>& lengths) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) total += counts[i] * lengths[i];
  return total;
}

// The total size of a Huffman code, by the textbook heap construction.
std::uint64_t huffman_cost(const std::vector<std::uint64_t>& counts) {
  // Each merge puts one more bit in front of everything below it, so the sum of the merged weights
  // is the total size. Counts 1, 1, 2 merge to 2 and then 4: 6 bits, the same as 1*2 + 1*2 + 2*1.
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> heap;
  for (const auto c : counts) {
    if (c > 0) heap.push(c);
  }
  // A lone used entry has nothing to merge with but still takes one bit per use.
  if (heap.size() == 1) return heap.top();
  std::uint64_t total = 0;
  while (heap.size() > 1) {
    const auto a = heap.top();
    heap.pop();
    const auto b = heap.top();
    heap.pop();
    total += a + b;
    heap.push(a + b);
  }
  return total;
}

TEST(CodewordLengths, TableOfCases) {
  // Where several codes are equally small, the table fixes which one is chosen: for 1, 1, 2, 2
  // both length lists cost 12 bits.
  const std::vector<std::pair<std::vector<std::uint64_t>, std::vector<std::uint64_t>>> cases = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 3, 0}, {0, 1, 0}},
      {{5, 5}, {1, 1}},
      {{1, 1, 2}, {2, 2, 1}},
      {{1, 1, 2, 2}, {2, 2, 2, 2}},  // Not [3, 3, 1, 2]: equal weights favour the leaf.
      {{1, 2, 4, 8, 16}, {4, 4, 3, 2, 1}},
      {{3, 0, 1, 1, 2}, {1, 0, 3, 3, 2}},
      {{10, 1, 1, 1, 1, 1, 1}, {1, 3, 3, 4, 4, 4, 4}},  // Lower entries get the shorter codes.
  };
  for (const auto& [counts, lengths] : cases)
    EXPECT_EQ(lengths_of(counts), lengths) << ::testing::PrintToString(counts);
}

TEST(CodewordLengths, SecondCallReturnsTheLengths) {
  VorbisCodebook codebook;
  codebook.entry_frequencies = {1, 2, 4, 8, 16};
  compute_codeword_lengths(codebook);
  // Taken for counts again, the lengths 4, 4, 3, 2, 1 would give 2, 2, 2, 3, 3, so the cleared
  // flag has to stop a second computation.
  EXPECT_FALSE(codebook.frequencies_pending);
  const auto again = compute_codeword_lengths(codebook);
  EXPECT_EQ(std::vector<std::uint64_t>(again.begin(), again.end()), (std::vector<std::uint64_t>{4, 4, 3, 2, 1}));
}

TEST(CodewordLengths, CompleteAndMinimalOnRandomCounts) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::size_t entries = 2 + random() % (round < 200 ? 40 : 3000);
    std::vector<std::uint64_t> counts(entries);
    for (auto& c : counts) c = random() % 3 == 0 ? 0 : random() % (1u << (random() % 20));
    // With one used entry the only length is 1 and the sum is 2^31, which would fail the
    // completeness check.
    counts[0] = counts[1] = 1;  // At least two used entries.
    const auto lengths = lengths_of(counts);
    EXPECT_EQ(kraft_sum(lengths), std::uint64_t{1} << 32);
    // Compares cost, not lengths, because equal weights allow different codes of the same size.
    EXPECT_EQ(cost(counts, lengths), huffman_cost(counts));
    for (std::size_t i = 0; i < entries; ++i) EXPECT_EQ(lengths[i] == 0, counts[i] == 0);
  }
}

// Fibonacci counts make the deepest Huffman codes: past 33 entries some
// codeword would exceed 32 bits, and package-merge limits them.
TEST(CodewordLengths, LengthsAboveThirtyTwoAreLimited) {
  // Without a limit, 40 such counts would need codewords of up to 39 bits.
  std::vector<std::uint64_t> counts = {1, 1};
  while (counts.size() < 40) counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
  const auto lengths = lengths_of(counts);
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 32u);
  EXPECT_EQ(kraft_sum(lengths), std::uint64_t{1} << 32);
  // The limit can only make the code larger than the unlimited optimum, hence no equality here.
  EXPECT_GE(cost(counts, lengths), huffman_cost(counts));
}

// Package-merge against every length list that fits a small limit.
TEST(CodewordLengths, PackageMergeIsOptimalUnderTheLimit) {
  std::mt19937_64 random(11);
  for (int round = 0; round < 200; ++round) {
    const unsigned limit = 2 + static_cast<unsigned>(random() % 3);
    // Keeps n at or below 2^limit, since no code could hold more entries: limit 2 gives 2 to 4
    // entries, limits 3 and 4 give 2 to 8.
    const std::size_t n = 2 + random() % std::min<std::size_t>(7, (1u << limit) - 1);
    std::vector<std::uint64_t> weights(n);
    for (auto& w : weights) w = 1 + random() % 1000;
    // The search below relies on ascending weights: only then is some best list sure to be
    // non-increasing.
    std::sort(weights.begin(), weights.end());
    const auto limited = limited_codeword_lengths(weights, limit);
    std::uint64_t got = 0;
    std::uint64_t kraft = 0;
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_LE(limited[i], limit);
      got += weights[i] * limited[i];
      kraft += std::uint64_t{1} << (limit - limited[i]);
    }
    EXPECT_EQ(kraft, std::uint64_t{1} << limit);
    // The best non-increasing length list (heaviest weight last, shortest).
    std::uint64_t best = UINT64_MAX;
    std::vector<unsigned> trial(n, 1);
    const std::function<void(std::size_t, unsigned, std::uint64_t)> search = [&](std::size_t i, unsigned max,
                                                                                 std::uint64_t kraft_so_far) {
      // Drops a list as soon as it overfills the code space. With limit 2, the list 2, 1, 1 adds 1
      // + 2 + 2 = 5, above 4, while 2, 2, 1 adds exactly 4.
      if (kraft_so_far > (std::uint64_t{1} << limit)) return;
      if (i == n) {
        std::uint64_t total = 0;
        for (std::size_t k = 0; k < n; ++k) total += weights[k] * trial[k];
        best = std::min(best, total);
        return;
      }
      for (unsigned length = 1; length <= max; ++length) {
        trial[i] = length;
        // Passing this length on as the next maximum is what keeps the list non-increasing.
        search(i + 1, length, kraft_so_far + (std::uint64_t{1} << (limit - length)));
      }
    };
    search(0, limit, 0);
    EXPECT_EQ(got, best);
  }
}

}  // namespace
}  // namespace sablewren

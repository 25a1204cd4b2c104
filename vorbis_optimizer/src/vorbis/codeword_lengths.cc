#include "vorbis_optimizer/src/vorbis/codeword_lengths.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "vorbis_optimizer/src/log_targets.h"

namespace sablewren {
namespace {

// Sorts used entries by count, largest first. Short lists get an insertion
// sort, which keeps equal counts in ascending entry order.
void sort_by_count(std::vector<std::size_t>& entries, const std::vector<std::uint64_t>& counts) {
  const auto larger = [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; };
  if (entries.size() >= 21) {
    std::sort(entries.begin(), entries.end(), larger);
    return;
  }
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::size_t entry = entries[i];
    std::size_t j = i;
    for (; j > 0 && larger(entry, entries[j - 1]); --j) entries[j] = entries[j - 1];
    entries[j] = entry;
  }
}

// The in-place minimum-redundancy code: `w(k)` is the slot of sorted
// position k (non-increasing weights on entry, lengths on return).
template <typename Slot>
void minimum_redundancy_lengths(std::ptrdiff_t n, Slot&& w) {
  // Combining: internal nodes go to positions n-1 down to 1, each holding
  // its weight until it is used as a child, then its parent's position.
  std::ptrdiff_t leaf = n - 1;
  std::ptrdiff_t node = n - 1;
  for (std::ptrdiff_t t = n - 1; t >= 1; --t) {
    for (int child = 0; child < 2; ++child) {
      const bool take_node = leaf < 0 || (node > t && w(node) < w(leaf));
      std::uint64_t weight;
      if (take_node) {
        weight = w(node);
        w(node) = static_cast<std::uint64_t>(t);
        --node;
      } else {
        weight = w(leaf);
        --leaf;
      }
      if (child == 0) {
        w(t) = weight;
      } else {
        w(t) += weight;
      }
    }
  }
  // Depths of the internal nodes; the root is at position 1.
  w(1) = 0;
  for (std::ptrdiff_t k = 2; k < n; ++k) w(k) = w(static_cast<std::ptrdiff_t>(w(k))) + 1;
  // Leaf lengths, shortest first.
  std::ptrdiff_t available = 1;
  std::uint64_t depth = 0;
  std::ptrdiff_t scan = 1;
  std::ptrdiff_t out = 0;
  while (available > 0) {
    std::ptrdiff_t used = 0;
    while (scan < n && w(scan) == depth) {
      ++used;
      ++scan;
    }
    for (std::ptrdiff_t i = used; i < available; ++i) w(out++) = depth;
    available = 2 * used;
    ++depth;
  }
}

}  // namespace

std::vector<std::uint8_t> limited_codeword_lengths(std::span<const std::uint64_t> weights, unsigned max_length) {
  const std::size_t n = weights.size();
  // Level `max_length` holds the leaves alone; each level above merges the
  // leaves with the packages (pairs) of the level below. No level needs
  // more than the 2n - 2 items the top level selects.
  const std::size_t keep = 2 * n - 2;
  std::vector<std::vector<bool>> is_package(max_length + 1);
  std::vector<std::uint64_t> below;
  std::vector<std::uint64_t> level_items;
  for (unsigned level = max_length; level >= 1; --level) {
    level_items.clear();
    auto& packages = is_package[level];
    packages.clear();
    std::size_t leaf = 0;
    std::size_t pair = 0;
    const std::size_t pairs = below.size() / 2;
    while (level_items.size() < keep && (leaf < n || pair < pairs)) {
      const bool take_leaf = pair == pairs || (leaf < n && weights[leaf] <= below[2 * pair] + below[2 * pair + 1]);
      if (take_leaf) {
        level_items.push_back(weights[leaf++]);
      } else {
        level_items.push_back(below[2 * pair] + below[2 * pair + 1]);
        ++pair;
      }
      packages.push_back(!take_leaf);
    }
    below.swap(level_items);
  }
  // Walk down from the top: a leaf chosen at a level deepens its codeword
  // by one; the chosen packages choose twice their number below.
  std::vector<std::int64_t> deeper(n + 1, 0);
  std::size_t chosen = keep;
  for (unsigned level = 1; level <= max_length && chosen > 0; ++level) {
    std::size_t leaves = 0;
    for (std::size_t i = 0; i < chosen; ++i) leaves += is_package[level][i] ? 0u : 1u;
    ++deeper[0];
    --deeper[leaves];
    chosen = 2 * (chosen - leaves);
  }
  std::vector<std::uint8_t> lengths(n);
  std::int64_t running = 0;
  for (std::size_t i = 0; i < n; ++i) {
    running += deeper[i];
    lengths[i] = static_cast<std::uint8_t>(running);
  }
  return lengths;
}

std::span<const std::uint64_t> compute_codeword_lengths(VorbisCodebook& codebook) {
  auto& slots = codebook.entry_frequencies;
  if (!codebook.frequencies_pending) return slots;
  codebook.frequencies_pending = false;

  std::vector<std::size_t> used;
  used.reserve(slots.size());
  for (std::size_t entry = 0; entry < slots.size(); ++entry) {
    if (slots[entry] > 0) used.push_back(entry);
  }
  used.shrink_to_fit();
  const std::size_t n = used.size();
  if (n == 0) return slots;
  if (n == 1) {
    slots[used[0]] = 1;
    return slots;
  }
  sort_by_count(used, slots);
  std::vector<std::uint64_t> counts(n);
  for (std::size_t k = 0; k < n; ++k) counts[k] = slots[used[k]];

  minimum_redundancy_lengths(static_cast<std::ptrdiff_t>(n), [&](std::ptrdiff_t k) -> std::uint64_t& {
    return slots[used[static_cast<std::size_t>(k)]];
  });
  if (slots[used[n - 1]] <= kMaxCodewordLength) return slots;

  log(Level::kDebug, kCodebookTarget, [&] {
    return "Codebook " + std::to_string(codebook.codebook_number) + " needs codewords of " +
           std::to_string(slots[used[n - 1]]) + " bits; limiting them to 32 bits";
  });
  std::reverse(counts.begin(), counts.end());
  const std::vector<std::uint8_t> limited = limited_codeword_lengths(counts, kMaxCodewordLength);
  for (std::size_t k = 0; k < n; ++k) slots[used[k]] = limited[n - 1 - k];
  return slots;
}

}  // namespace sablewren

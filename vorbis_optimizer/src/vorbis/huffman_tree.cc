#include "vorbis_optimizer/src/vorbis/huffman_tree.h"

#include <algorithm>
#include <array>

namespace sablewren {

HuffmanTree::HuffmanTree() {
  nodes_.emplace_back();
}

HuffmanTree HuffmanTree::single_entry() {
  HuffmanTree tree;
  for (unsigned bit = 0; bit < 2; ++bit) {
    tree.nodes_[kRoot].children[bit] = kLeafBit;
    tree.nodes_[kRoot].free_depth[bit] = kNoFreePlace;
  }
  tree.max_depth_ = 1;
  return tree;
}

std::uint8_t HuffmanTree::free_depth_below(std::uint32_t node) const {
  const std::uint8_t below = std::min(nodes_[node].free_depth[0], nodes_[node].free_depth[1]);
  return below == kNoFreePlace ? kNoFreePlace : static_cast<std::uint8_t>(below + 1);
}

std::optional<std::uint32_t> HuffmanTree::insert(unsigned depth, std::uint32_t entry) {
  if (depth == 0 || depth > 32 || free_depth_below(kRoot) > depth) return std::nullopt;
  // The root has a free place at `depth`: walk to the leftmost one. A child
  // whose subtree has a free place no deeper than what is left leads there.
  std::array<std::uint32_t, 32> path;
  std::array<std::uint8_t, 32> bits;
  std::uint32_t node = kRoot;
  std::uint32_t codeword = 0;
  for (unsigned level = 0;; ++level) {
    const unsigned left = depth - level;
    const unsigned bit = nodes_[node].free_depth[0] <= left - 1 ? 0 : 1;
    path[level] = node;
    bits[level] = static_cast<std::uint8_t>(bit);
    codeword = (codeword << 1) | bit;
    if (left == 1) {
      nodes_[node].children[bit] = kLeafBit | entry;
      nodes_[node].free_depth[bit] = kNoFreePlace;
      break;
    }
    Slot next = nodes_[node].children[bit];
    if (next == kAbsent) {
      next = static_cast<Slot>(nodes_.size());
      nodes_.emplace_back();
      nodes_[node].children[bit] = next;
    }
    node = next;
  }
  // Up the path, each parent learns its child's new free depth, until one
  // does not change.
  for (unsigned level = depth - 1; level > 0; --level) {
    const std::uint8_t below = free_depth_below(path[level]);
    std::uint8_t& recorded = nodes_[path[level - 1]].free_depth[bits[level - 1]];
    if (recorded == below) break;
    recorded = below;
  }
  max_depth_ = std::max(max_depth_, depth);
  return codeword;
}

void HuffmanTree::build_lookup() {
  constexpr unsigned kMaxLookupBits = 10;
  lookup_bits_ = std::min(max_depth_, kMaxLookupBits);
  lookup_.assign(std::size_t{1} << lookup_bits_, kLookupAbsent);
  if (lookup_bits_ > 0) fill_lookup(kRoot, 0, 0);
}

// Fills the entries whose first `depth` bits (read first = least
// significant) are `prefix` and lead to `node`.
void HuffmanTree::fill_lookup(std::uint32_t node, unsigned depth, std::uint32_t prefix) {
  for (unsigned bit = 0; bit < 2; ++bit) {
    const Slot slot = nodes_[node].children[bit];
    const std::uint32_t next = prefix | bit << depth;
    const unsigned taken = depth + 1;
    if (slot != kAbsent && !is_leaf(slot) && taken < lookup_bits_) {
      fill_lookup(slot, taken, next);
      continue;
    }
    std::uint32_t value = kLookupAbsent;
    if (slot != kAbsent) value = (is_leaf(slot) ? kLookupLeaf | entry_of(slot) : kLookupContinue | slot) | taken << 24;
    for (std::uint32_t high = 0; high < (1u << (lookup_bits_ - taken)); ++high) lookup_[next | high << taken] = value;
  }
}

}  // namespace sablewren

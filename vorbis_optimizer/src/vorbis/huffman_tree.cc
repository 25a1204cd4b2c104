#include "vorbis_optimizer/src/vorbis/huffman_tree.h"

#include <algorithm>
#include <array>

namespace sablewren {

HuffmanTree::HuffmanTree() {
  nodes_.emplace_back();
}

HuffmanTree HuffmanTree::single_entry() {
  HuffmanTree tree;
  tree.nodes_[kRoot].children[0] = kLeafBit;
  tree.nodes_[kRoot].children[1] = kLeafBit;
  tree.nodes_[kRoot].free_depth = kNoFreePlace;
  tree.max_depth_ = 1;
  return tree;
}

std::uint8_t HuffmanTree::free_depth_of(Slot slot) const {
  if (slot == kAbsent) return 0;
  if (is_leaf(slot)) return kNoFreePlace;
  return nodes_[slot].free_depth;
}

void HuffmanTree::update_free_depth(std::uint32_t node) {
  const std::uint8_t below = std::min(free_depth_of(nodes_[node].children[0]), free_depth_of(nodes_[node].children[1]));
  nodes_[node].free_depth = below == kNoFreePlace ? kNoFreePlace : static_cast<std::uint8_t>(below + 1);
}

std::optional<std::uint32_t> HuffmanTree::insert(unsigned depth, std::uint32_t entry) {
  if (depth == 0 || depth > 32 || nodes_[kRoot].free_depth > depth) return std::nullopt;
  // The root has a free place at `depth`: walk to the leftmost one. A slot
  // whose subtree has a free place no deeper than what is left leads there.
  std::array<std::uint32_t, 32> path;
  std::uint32_t node = kRoot;
  std::uint32_t codeword = 0;
  for (unsigned left = depth; left > 0; --left) {
    path[depth - left] = node;
    const unsigned bit = free_depth_of(nodes_[node].children[0]) <= left - 1 ? 0 : 1;
    codeword = (codeword << 1) | bit;
    if (left == 1) {
      nodes_[node].children[bit] = kLeafBit | entry;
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
  for (unsigned i = depth; i > 0; --i) update_free_depth(path[i - 1]);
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

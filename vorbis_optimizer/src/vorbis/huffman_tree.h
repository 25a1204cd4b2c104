// HuffmanTree: the decoding tree of a codebook, built from codeword lengths
// in entry order the way Vorbis I assigns codewords: each entry takes the
// leftmost free place at the depth of its length (bit 0 goes left).
//
// Nodes live in one vector owned by the tree (freed as a whole). A child
// slot is absent, a leaf with its entry number, or an internal node; the
// root (node 0) is internal. A tree may be incomplete: branches that no
// codeword reaches stay absent. Every internal node but a fresh root has a
// child, so the tree never holds more internal nodes than leaves times 32.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_HUFFMAN_TREE_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_HUFFMAN_TREE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sablewren {

class HuffmanTree {
 public:
  // A child slot: kAbsent, kLeafBit | entry, or an internal node's index.
  using Slot = std::uint32_t;
  static constexpr Slot kAbsent = 0;
  static constexpr Slot kLeafBit = 0x8000'0000u;
  static constexpr std::uint32_t kRoot = 0;

  HuffmanTree();

  // Places a leaf for `entry` (below 2^31) at the leftmost free place at
  // `depth` (1 to 32) and returns its codeword, the first bit the most
  // significant of `depth` bits; nothing when no place is free there (the
  // lengths overspecify the tree). A failed search adds no node.
  std::optional<std::uint32_t> insert(unsigned depth, std::uint32_t entry);

  // The tree of a codebook whose one entry has length 1: either bit decodes
  // entry 0.
  static HuffmanTree single_entry();

  Slot child(std::uint32_t node, unsigned bit) const {
    return nodes_[node].children[bit];
  }
  static bool is_leaf(Slot slot) {
    return (slot & kLeafBit) != 0;
  }
  static std::uint32_t entry_of(Slot slot) {
    return slot & ~kLeafBit;
  }

  // Internal nodes, the root included.
  std::size_t node_count() const {
    return nodes_.size();
  }

  // A table of the first `lookup_bits()` bits of every codeword, so that a
  // decoder resolves short codewords with one look. Built once the tree is
  // complete; a table entry is a Lookup.
  void build_lookup();
  unsigned lookup_bits() const {
    return lookup_bits_;
  }
  std::uint32_t lookup(std::uint32_t next_bits) const {
    return lookup_[next_bits];
  }

  // A table entry: its kind (top two bits), the bits it takes (bits 24 to
  // 29) and an entry number (a leaf) or a node to go on from (kContinue).
  static constexpr std::uint32_t kLookupLeaf = 0u << 30;
  static constexpr std::uint32_t kLookupContinue = 1u << 30;
  static constexpr std::uint32_t kLookupAbsent = 2u << 30;
  static std::uint32_t lookup_kind(std::uint32_t lookup) {
    return lookup & (3u << 30);
  }
  static unsigned lookup_length(std::uint32_t lookup) {
    return (lookup >> 24) & 0x3F;
  }
  static std::uint32_t lookup_value(std::uint32_t lookup) {
    return lookup & 0xFF'FFFF;
  }

 private:
  static constexpr std::uint8_t kNoFreePlace = 0xFF;

  struct Node {
    Slot children[2] = {kAbsent, kAbsent};
    // Per child, the shallowest depth below it (0 for an absent child
    // itself) at which a place is free, or kNoFreePlace.
    std::uint8_t free_depth[2] = {0, 0};
  };

  // The shallowest free depth below `node`, its children at depth 1.
  std::uint8_t free_depth_below(std::uint32_t node) const;
  void fill_lookup(std::uint32_t node, unsigned depth, std::uint32_t prefix);

  std::vector<Node> nodes_;
  unsigned max_depth_ = 0;
  unsigned lookup_bits_ = 0;
  std::vector<std::uint32_t> lookup_;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_HUFFMAN_TREE_H_

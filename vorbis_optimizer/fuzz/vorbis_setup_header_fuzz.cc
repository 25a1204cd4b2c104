// The Vorbis setup header parser and rewriter on any packet body. The first
// byte picks the channel count (bits 0-2: 1 to 8) and the use counts the
// rewrite is given for the entries that have codewords (bits 3-4: none,
// pseudo-random ones seeded by bits 5-7, all equal, or growing like the
// Fibonacci numbers, which asks for codewords longer than 32 bits and so
// the length-limited code); the rest is the packet after its type byte and
// "vorbis". Properties: a parse error says what is wrong; a header that
// parses is rewritten into one that parses again, whose codebooks have
// codewords of exactly the new lengths (a complete code where two or more
// entries are used); and rewriting that header with the same use counts
// gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vorbis_optimizer/src/vorbis/codec_setup.h"
#include "vorbis_optimizer/src/vorbis/setup_header_parse.h"
#include "vorbis_optimizer/src/vorbis/setup_header_rewrite.h"

namespace sablewren {
namespace {

using marrowkit::fuzz::check;

// The codeword length of each entry of a tree (0: none).
std::vector<std::uint64_t> codeword_lengths(const HuffmanTree& tree, std::uint32_t entries) {
  std::vector<std::uint64_t> lengths(entries, 0);
  std::vector<std::pair<std::uint32_t, unsigned>> pending = {{HuffmanTree::kRoot, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    for (const unsigned bit : {0u, 1u}) {
      const HuffmanTree::Slot slot = tree.child(node, bit);
      if (slot == HuffmanTree::kAbsent) continue;
      if (!HuffmanTree::is_leaf(slot)) {
        pending.emplace_back(slot, depth + 1);
        continue;
      }
      const std::uint32_t entry = HuffmanTree::entry_of(slot);
      check(entry < entries, "a tree's leaves are entries");
      if (lengths[entry] != 0) {
        // The tree of a single codeword of length 1 has it under both bits.
        check(node == HuffmanTree::kRoot && bit == 1 && tree.child(node, 0) == slot, "a tree's leaves are distinct");
        continue;
      }
      lengths[entry] = depth + 1;
    }
  }
  return lengths;
}

// Kraft sum of the lengths, scaled by 2^32.
std::uint64_t kraft_sum(std::span<const std::uint64_t> lengths) {
  std::uint64_t sum = 0;
  for (const std::uint64_t length : lengths) {
    if (length != 0) sum += std::uint64_t{1} << (32 - length);
  }
  return sum;
}

struct Counts {
  unsigned mode;
  std::uint64_t seed;

  // The use count of an entry that has a codeword.
  std::uint64_t of(std::uint32_t entry, std::uint64_t& previous, std::uint64_t& before_previous) const {
    switch (mode) {
      case 0:
        return 0;
      case 1: {
        std::uint64_t x = (seed + 1) * 0x9E3779B97F4A7C15u ^ (entry + 1) * 0xBF58476D1CE4E5B9u;
        x ^= x >> 31;
        x *= 0x94D049BB133111EBu;
        x ^= x >> 29;
        return x % 4 == 0 ? 0 : x % 1000;
      }
      case 2:
        return 1;
      default: {
        const std::uint64_t next = previous + before_previous;
        before_previous = previous;
        previous = next < previous ? previous : next;  // saturates
        return previous;
      }
    }
  }
};

// Gives every codebook's used entries their counts, in entry order.
void set_counts(CodecSetup& setup, const Counts& counts) {
  for (CodebookConfiguration& book : setup.codebooks) {
    const std::vector<std::uint64_t> lengths = codeword_lengths(book.codebook.huffman_tree, book.entries);
    std::uint64_t previous = 1;
    std::uint64_t before_previous = 0;
    for (std::uint32_t entry = 0; entry < book.entries; ++entry) {
      if (lengths[entry] != 0) book.codebook.entry_frequencies[entry] = counts.of(entry, previous, before_previous);
    }
  }
}

}  // namespace
}  // namespace sablewren

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sablewren;
  if (size < 1) return 0;
  VorbisIdentification identification;
  identification.audio_channels = static_cast<std::uint8_t>(1 + (data[0] & 7));
  const Counts counts{.mode = (data[0] >> 3) & 3u, .seed = static_cast<std::uint64_t>(data[0] >> 5)};
  std::vector<std::uint8_t> packet = {5, 'v', 'o', 'r', 'b', 'i', 's'};
  packet.insert(packet.end(), data + 1, data + size);

  auto setup = parse_setup_header(packet, identification);
  if (!setup) {
    check(!setup.error().text().empty(), "an error says what is wrong");
    return 0;
  }
  set_counts(*setup, counts);
  std::vector<std::uint8_t> rewritten;
  const OptimizedCodecSetup optimized = rewrite_setup_header(std::move(*setup), rewritten);

  auto reparsed = parse_setup_header(rewritten, identification);
  check(reparsed.has_value(), "the rewritten header parses");
  check(reparsed->codebooks.size() == optimized.setup.codebooks.size(), "the codebooks keep their number");
  for (std::size_t i = 0; i < reparsed->codebooks.size(); ++i) {
    const CodebookConfiguration& book = reparsed->codebooks[i];
    const std::vector<std::uint64_t>& new_lengths = optimized.setup.codebooks[i].codebook.entry_frequencies;
    const std::vector<std::uint64_t> lengths = codeword_lengths(book.codebook.huffman_tree, book.entries);
    check(lengths == new_lengths, "the rewritten codebooks have codewords of the new lengths");
    std::size_t used = 0;
    for (std::uint32_t entry = 0; entry < book.entries; ++entry) {
      used += lengths[entry] != 0;
      check(optimized.codeword_tables[i][entry].length == lengths[entry], "the codeword table has the new lengths");
    }
    check(used < 2 || kraft_sum(lengths) == std::uint64_t{1} << 32, "the new code is complete");
  }

  set_counts(*reparsed, counts);
  std::vector<std::uint8_t> again;
  rewrite_setup_header(std::move(*reparsed), again);
  check(again == rewritten, "rewriting the rewritten header with the same counts gives the same bytes");
  return 0;
}

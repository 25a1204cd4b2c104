/*
 * Holds the less frequent paths of entry reading: the bit-by-bit tree walk, the trace message and
 * the failure results. The walk starts at the root or where the lookup table ended, and passes its
 * leaf to found(), so both routes count and log alike.
 */
#include "vorbis_optimizer/src/vorbis/codebook.h"

#include <string>

#include "src/util/internal_error.h"
#include "vorbis_optimizer/src/log_targets.h"

namespace sablewren {
namespace codebook_internal {

EntryRead read_from_node(VorbisCodebook& codebook, BitReader& reader, bool trace, std::uint32_t node) {
  const HuffmanTree& tree = codebook.huffman_tree;
  for (;;) {
    const auto bit = reader.read_bit();
    if (!bit) return {0, EntryStatus::kEndOfPacket};
    const HuffmanTree::Slot slot = tree.child(node, *bit ? 1 : 0);
    // No codeword begins with the bits read so far. They stay consumed, so the reader cannot
    // resume at the entry's start.
    if (slot == HuffmanTree::kAbsent) return {0, EntryStatus::kUnderspecified};
    if (HuffmanTree::is_leaf(slot)) return found(codebook, HuffmanTree::entry_of(slot), trace);
    node = slot;
  }
}

void log_entry(const VorbisCodebook& codebook, std::uint32_t entry) {
  log(Level::kTrace, kCodebookTarget, [&] {
    return "Reading entry " + std::to_string(entry) + " using codebook " + std::to_string(codebook.codebook_number);
  });
}

void no_codeword(std::uint16_t codebook_number, std::uint32_t entry) {
  marrowkit::internal_error("Entry " + std::to_string(entry) + " of codebook " + std::to_string(codebook_number) +
                            " has no codeword");
}

}  // namespace codebook_internal

CodebookDecodeError entry_read_error(const VorbisCodebook& codebook, EntryStatus status) {
  switch (status) {
    case EntryStatus::kEndOfPacket:
      return CodebookDecodeError::EofWhileDecodingEntry{codebook.codebook_number};
    case EntryStatus::kUnderspecified:
      return CodebookDecodeError::CodebookTreeWalkError{codebook.codebook_number, {}};
    // Takes kTooWide but would also take kOk, so callers must pass the status of a failed read.
    default:
      return CodebookDecodeError::IoError{to_io_error(BitReadError::kTooWide)};
  }
}

}  // namespace sablewren

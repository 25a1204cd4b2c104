// Codebook entries in audio packets: decoding an entry by walking the
// codebook's tree (counting it while the codebook gathers use counts), and
// writing an entry with its new codeword.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_CODEBOOK_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_CODEBOOK_H_

#include <cstdint>
#include <expected>
#include <limits>
#include <vector>

#include "vorbis_optimizer/src/bitstream/bit_reader.h"
#include "vorbis_optimizer/src/bitstream/bit_writer.h"
#include "vorbis_optimizer/src/vorbis/codec_setup.h"
#include "vorbis_optimizer/src/vorbis/error.h"

namespace sablewren {

// A codeword as written: `length` (1 to 32) bits of `bits`, least
// significant first. Length 0 marks an entry without a codeword.
struct Codeword {
  std::uint32_t bits = 0;
  std::uint8_t length = 0;
  friend bool operator==(const Codeword&, const Codeword&) = default;
};

// One codeword per entry of a codebook.
using CodewordTable = std::vector<Codeword>;

// The outcome of reading an entry, cheap to return from the hot loops.
enum class EntryStatus : std::uint8_t { kOk, kEndOfPacket, kUnderspecified, kTooWide };
struct EntryRead {
  std::uint32_t entry;
  EntryStatus status;
};

namespace codebook_internal {

// The walk bit by bit from `node`, for codewords longer than the lookup
// table and near the end of the packet.
EntryRead read_from_node(VorbisCodebook& codebook, BitReader& reader, bool trace, std::uint32_t node);
void log_entry(const VorbisCodebook& codebook, std::uint32_t entry);
[[noreturn]] void no_codeword(std::uint16_t codebook_number, std::uint32_t entry);

inline EntryRead found(VorbisCodebook& codebook, std::uint32_t entry, bool trace) {
  if (codebook.frequencies_pending) {
    std::uint64_t& count = codebook.entry_frequencies[entry];
    if (count != std::numeric_limits<std::uint64_t>::max()) ++count;
  }
  if (trace) log_entry(codebook, entry);
  return {entry, EntryStatus::kOk};
}

}  // namespace codebook_internal

// Reads one entry of `codebook`; counts it (saturating) while
// `frequencies_pending`; with `trace`, logs it.
inline EntryRead read_codebook_entry(VorbisCodebook& codebook, BitReader& reader, bool trace) {
  const HuffmanTree& tree = codebook.huffman_tree;
  // Short codewords in one look, where enough bits are left; the walk bit
  // by bit goes on from where the table ends and finds the same.
  const unsigned bits = tree.lookup_bits();
  if (bits == 0 || reader.bits_left() < bits) {
    return codebook_internal::read_from_node(codebook, reader, trace, HuffmanTree::kRoot);
  }
  const std::uint32_t look = tree.lookup(reader.peek(bits));
  switch (HuffmanTree::lookup_kind(look)) {
    case HuffmanTree::kLookupLeaf:
      reader.skip(HuffmanTree::lookup_length(look));
      return codebook_internal::found(codebook, HuffmanTree::lookup_value(look), trace);
    case HuffmanTree::kLookupContinue:
      reader.skip(bits);
      return codebook_internal::read_from_node(codebook, reader, trace, HuffmanTree::lookup_value(look));
    default:
      return {0, EntryStatus::kUnderspecified};
  }
}

// The error of a failed read: CodebookTreeWalkError on a branch no codeword
// occupies, EofWhileDecodingEntry when the packet ended.
CodebookDecodeError entry_read_error(const VorbisCodebook& codebook, EntryStatus status);

// read_codebook_entry with its failure as a CodebookDecodeError.
inline std::expected<std::uint32_t, CodebookDecodeError> decode_codebook_entry(VorbisCodebook& codebook,
                                                                               BitReader& reader, bool trace) {
  const EntryRead read = read_codebook_entry(codebook, reader, trace);
  if (read.status != EntryStatus::kOk) return std::unexpected(entry_read_error(codebook, read.status));
  return read.entry;
}

// Writes the codeword of `entry` of codebook `codebook_number`; an entry
// without one is a broken invariant.
inline void write_codeword(const std::vector<CodewordTable>& tables, std::uint16_t codebook_number, std::uint32_t entry,
                           BitWriter& writer) {
  const Codeword codeword = tables[codebook_number][entry];
  if (codeword.length == 0 || codeword.length > 32) codebook_internal::no_codeword(codebook_number, entry);
  writer.write(codeword.bits, codeword.length);
}

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_CODEBOOK_H_

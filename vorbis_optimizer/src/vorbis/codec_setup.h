// CodecSetup: the parsed setup header of one Vorbis stream, the codebooks
// with their decoding trees and use counts, and the floor, residue,
// mapping and mode configurations. Field names follow the Vorbis I
// specification. Every index the parse stored (codebook, floor, residue
// and mapping numbers, submaps) has been checked against its list.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_CODEC_SETUP_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_CODEC_SETUP_H_

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "vorbis_optimizer/src/vorbis/huffman_tree.h"
#include "vorbis_optimizer/src/vorbis/types.h"

namespace sablewren {

// What the audio passes use of a codebook. Lifecycle: parsed (counts 0,
// frequencies_pending), counted by the first audio pass, then
// compute_codeword_lengths() overwrites the counts with new codeword
// lengths in place and clears frequencies_pending.
struct VorbisCodebook {
  // The tree of the codeword lengths found in the stream.
  HuffmanTree huffman_tree;
  // One counter per entry, then one codeword length per entry (0: unused).
  std::vector<std::uint64_t> entry_frequencies;
  std::uint16_t codebook_number = 0;
  bool frequencies_pending = true;
};

struct CodebookConfiguration {
  std::uint16_t dimensions = 0;
  std::uint32_t entries = 0;
  VectorLookupType lookup_type = VectorLookupType::kNoLookup;
  // The following are 0, false or empty for kNoLookup.
  double minimum_value = 0;
  double delta_value = 0;
  std::uint8_t value_bits = 0;
  bool sequence_p = false;
  std::vector<std::uint16_t> multiplicands;
  VorbisCodebook codebook;
};

struct Floor1Configuration {
  std::vector<std::uint8_t> partition_class_list;
  // One element per class (the largest class number plus one).
  std::vector<std::uint8_t> class_dimensions;
  std::vector<std::uint8_t> class_subclasses;
  std::vector<std::optional<std::uint8_t>> class_masterbooks;
  // Per class, 2^subclasses books; absent means no codebook.
  std::vector<std::vector<std::optional<std::uint8_t>>> subclass_books;
  std::uint8_t multiplier = 1;
  std::uint8_t rangebits = 0;
  // The X values in stream order, without the implicit end points.
  std::vector<std::uint16_t> x_list;
};

struct ResidueConfiguration {
  ResidueType residue_type = ResidueType::kInterleaved;
  std::uint32_t begin = 0;
  // Never below begin.
  std::uint32_t end = 0;
  std::uint32_t partition_size = 1;
  std::uint8_t classifications = 1;
  std::uint8_t classbook = 0;
  // Per classification, the book of each of the 8 passes.
  std::vector<std::array<std::optional<std::uint8_t>, 8>> books;
};

struct MappingConfiguration {
  // (magnitude channel, angle channel).
  std::vector<std::pair<std::uint8_t, std::uint8_t>> coupling_steps;
  // The submap of each audio channel.
  std::vector<std::uint8_t> mux;
  // (floor number, residue number) of each submap.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> submaps;
};

struct ModeConfiguration {
  bool blockflag = false;
  std::uint8_t mapping = 0;
};

struct CodecSetup {
  std::vector<CodebookConfiguration> codebooks;
  std::vector<Floor1Configuration> floors;
  std::vector<ResidueConfiguration> residues;
  std::vector<MappingConfiguration> mappings;
  std::vector<ModeConfiguration> modes;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_CODEC_SETUP_H_

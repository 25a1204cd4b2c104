// SetupBuilder: setup header packets written field by field for tests, with
// a small default for each part (one floor without partitions, one residue,
// one mapping, one mode) that a test may replace with fields of its own.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_TESTS_SETUP_BUILDER_H_
#define MARROWKIT_VORBIS_OPTIMIZER_TESTS_SETUP_BUILDER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vorbis_optimizer/src/bitstream/bit_writer.h"
#include "vorbis_optimizer/src/vorbis/types.h"

namespace sablewren::testing {

using Fields = std::function<void(BitWriter&)>;

struct CodebookFields {
  std::uint16_t dimensions = 1;
  // One per entry; 0 marks an unused entry (the sparse form is then used).
  std::vector<std::uint8_t> lengths = {1, 1};
  // 0 (no lookup) or 1 (implicitly populated, value bits 1, all values 0).
  std::uint8_t lookup_type = 1;
  std::uint32_t sync = 0x564342;
};

// Writes one codebook in the unordered form.
void write_codebook(BitWriter& w, const CodebookFields& codebook);

// One residue of type 1 over [0, 64) in partitions of 32, classbook 0, one
// class whose pass 0 reads codebook `book`.
Fields residue_reading(std::uint8_t book);

// One residue of `type` over [0, end) in partitions of one value, one class
// from codebook `classbook`, which reads codebook `book` in pass 0 when
// there is one.
Fields residue_of_single_values(std::uint16_t type, std::uint32_t end, std::uint8_t classbook,
                                std::optional<std::uint8_t> book);

// One long-block mode on mapping 0.
void long_block_mode(BitWriter& w);

struct SetupBuilder {
  std::vector<CodebookFields> codebooks = {CodebookFields{}};
  // Each part below replaces the count and the entries of its list.
  Fields time_domain = [](BitWriter& w) {
    w.write(0, 6);
    w.write(0, 16);
  };
  // One floor of type 1: no partitions, multiplier 1, range bits 4.
  Fields floors = [](BitWriter& w) {
    w.write(0, 6);
    w.write(1, 16);
    w.write(0, 5);
    w.write(0, 2);
    w.write(4, 4);
  };
  Fields residues = residue_reading(0);
  // One mapping without submaps or coupling.
  Fields mappings = [](BitWriter& w) {
    w.write(0, 6);
    w.write(0, 16);
    w.write(0, 1);
    w.write(0, 1);
    w.write(0, 2);
    w.write(0, 8);
    w.write(0, 8);
    w.write(0, 8);
  };
  // One short-block mode on mapping 0.
  Fields modes = [](BitWriter& w) {
    w.write(0, 6);
    w.write(0, 1);
    w.write(0, 16);
    w.write(0, 16);
    w.write(0, 8);
  };

  std::vector<std::uint8_t> build() const;
};

// An identification header packet: `channels`, 44100 Hz, block sizes
// 2^short_exponent and 2^long_exponent.
std::vector<std::uint8_t> identification_packet(std::uint8_t channels, unsigned short_exponent = 6,
                                                unsigned long_exponent = 8);
VorbisIdentification identification(std::uint8_t channels, std::uint16_t short_size = 64,
                                    std::uint16_t long_size = 256);

// Bits written by `fields`, the last byte padded with zeros.
std::vector<std::uint8_t> bits(const Fields& fields);

}  // namespace sablewren::testing

#endif  // MARROWKIT_VORBIS_OPTIMIZER_TESTS_SETUP_BUILDER_H_

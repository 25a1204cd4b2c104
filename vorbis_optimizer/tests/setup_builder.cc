/*
 * Writes Vorbis header packets bit by bit, so tests can set each field freely. SetupBuilder::build
 * puts the byte-aligned prefix in the packet, then passes one BitWriter through the codebooks and
 * each replaceable part in the order a decoder reads them. The parts share that writer and its bit
 * position, so a field of the wrong width shifts everything after it.
 */
#include "vorbis_optimizer/tests/setup_builder.h"

#include <algorithm>

namespace sablewren::testing {

void write_codebook(BitWriter& w, const CodebookFields& codebook) {
  w.write(codebook.sync, 24);
  w.write(codebook.dimensions, 16);
  w.write(static_cast<std::uint32_t>(codebook.lengths.size()), 24);
  w.write(0, 1);  // Not ordered.
  const bool sparse = std::find(codebook.lengths.begin(), codebook.lengths.end(), 0) != codebook.lengths.end();
  w.write(sparse ? 1 : 0, 1);
  for (const std::uint8_t length : codebook.lengths) {
    if (sparse) w.write(length != 0 ? 1 : 0, 1);
    // Lengths are stored minus one, so 5 bits cover 1 to 32.
    if (length != 0) w.write(length - 1u, 5);
  }
  w.write(codebook.lookup_type, 4);
  if (codebook.lookup_type == 0) return;
  w.write(0x6010'0000, 32);  // Minimum value 1.0 (mantissa 2^20, exponent 768).
  w.write(0x6010'0000, 32);  // Delta value 1.0.
  w.write(0, 4);             // One value bit.
  w.write(0, 1);
  std::uint32_t values = 0;
  // Finds the largest count whose power of `dimensions` fits the entries: 5 entries in 2
  // dimensions give 2, as 4 fits and 9 does not. With 0 dimensions the power would stay 1 and the
  // loop would not end for a non-empty codebook.
  if (codebook.dimensions > 0) {
    while (true) {
      std::uint64_t power = 1;
      for (unsigned i = 0; i < codebook.dimensions; ++i) power *= values + 1;
      if (power > codebook.lengths.size()) break;
      ++values;
    }
  }
  for (std::uint32_t i = 0; i < values; ++i) w.write(0, 1);
}

Fields residue_reading(std::uint8_t book) {
  // Captured by value, as the function runs after `book` is gone.
  return [book](BitWriter& w) {
    w.write(0, 6);
    w.write(1, 16);
    w.write(0, 24);
    w.write(64, 24);
    // Partition size minus one.
    w.write(31, 24);
    w.write(0, 6);
    w.write(0, 8);
    w.write(1, 3);
    w.write(0, 1);
    w.write(book, 8);
  };
}

Fields residue_of_single_values(std::uint16_t type, std::uint32_t end, std::uint8_t classbook,
                                std::optional<std::uint8_t> book) {
  return [=](BitWriter& w) {
    w.write(0, 6);
    w.write(type, 16);
    w.write(0, 24);
    w.write(end, 24);
    w.write(0, 24);
    w.write(0, 6);
    w.write(classbook, 8);
    // Covers in one write the 3 low cascade bits and the zero flag that residue_reading writes
    // separately.
    w.write(book ? 1 : 0, 4);
    if (book) w.write(*book, 8);
  };
}

void long_block_mode(BitWriter& w) {
  w.write(0, 6);
  w.write(1, 1);
  // Window and transform type, 16 bits each.
  w.write(0, 32);
  w.write(0, 8);
}

std::vector<std::uint8_t> SetupBuilder::build() const {
  // The count is stored minus one in a byte, so the list must hold 1 to 256 codebooks.
  std::vector<std::uint8_t> packet = {5, 'v', 'o', 'r', 'b', 'i', 's', static_cast<std::uint8_t>(codebooks.size() - 1)};
  BitWriter w(packet);
  for (const auto& codebook : codebooks) write_codebook(w, codebook);
  time_domain(w);
  floors(w);
  residues(w);
  mappings(w);
  modes(w);
  // Framing bit, which must be set.
  w.write(1, 1);
  w.finish();
  return packet;
}

std::vector<std::uint8_t> identification_packet(std::uint8_t channels, unsigned short_exponent,
                                                unsigned long_exponent) {
  std::vector<std::uint8_t> packet = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, channels};
  const std::uint32_t values[4] = {44100, 0, 128000, 0};
  for (const std::uint32_t value : values) {
    // Little-endian: 44100 becomes 44 AC 00 00 in hex.
    for (int i = 0; i < 4; ++i) packet.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // The long exponent takes the high four bits: 6 and 8 give 0x86.
  packet.push_back(static_cast<std::uint8_t>(long_exponent << 4 | short_exponent));
  packet.push_back(1);
  return packet;
}

VorbisIdentification identification(std::uint8_t channels, std::uint16_t short_size, std::uint16_t long_size) {
  VorbisIdentification id;
  id.audio_channels = channels;
  id.sampling_frequency = 44100;
  id.nominal_bitrate = 128000;
  id.short_block_size = short_size;
  id.long_block_size = long_size;
  return id;
}

std::vector<std::uint8_t> bits(const Fields& fields) {
  std::vector<std::uint8_t> out;
  BitWriter w(out);
  fields(w);
  w.finish();
  return out;
}

}  // namespace sablewren::testing

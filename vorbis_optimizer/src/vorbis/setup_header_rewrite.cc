/*
 * Turns a parsed setup back into a setup header packet and builds the codeword tables that go with
 * it. Control runs from rewrite_setup_header through one writer function per section, in the order
 * a Vorbis decoder reads them, and all append to a single BitWriter over the packet. Since the
 * fields carry no tags or padding, each width and each presence condition has to match what the
 * decoder expects, or everything after it is misread. Each codebook passes through
 * compute_codeword_lengths twice, once for the packet and once for its table, and both must yield
 * the same lengths.
 */
#include "vorbis_optimizer/src/vorbis/setup_header_rewrite.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "src/util/internal_error.h"
#include "vorbis_optimizer/src/bitstream/bit_writer.h"
#include "vorbis_optimizer/src/log_targets.h"
#include "vorbis_optimizer/src/vorbis/codeword_lengths.h"
#include "vorbis_optimizer/src/vorbis/float32.h"
#include "vorbis_optimizer/src/vorbis/setup_header_parse.h"

namespace sablewren {
namespace {

constexpr std::uint32_t kCodebookSyncPattern = 0x564342;

// Counts are stored less one, so 6 bits cover 1 to 64. An empty list has no encoding here: 0 - 1
// would wrap around.
void write_count(BitWriter& writer, std::size_t count) {
  writer.write(static_cast<std::uint32_t>(count - 1), 6);
}

// Writes one length per entry, where 0 marks an unused entry. Used lengths must lie in 1 to 32,
// because they are stored less one in 5 bits.
void write_lengths(BitWriter& writer, std::span<const std::uint64_t> lengths) {
  const auto entries = static_cast<std::uint32_t>(lengths.size());
  const bool any_unused = std::find(lengths.begin(), lengths.end(), 0) != lengths.end();
  // The ordered form holds lengths that grow along the entries. A complete
  // code of two or more entries has two codewords of the greatest length,
  // so lengths that fall strictly from entry to entry, the condition for
  // writing it, come only from a single used entry.
  const bool ordered = entries == 1 && !any_unused;
  writer.write_bit(ordered);
  if (ordered) {
    writer.write(static_cast<std::uint32_t>(lengths[0] - 1), 5);
    // Each run count takes just enough bits for the entries still uncovered. With a single entry
    // that is ilog(1) = 1 bit holding the value 1.
    for (std::uint32_t covered = 0; covered < entries;) {
      std::uint32_t run = 1;
      while (covered + run < entries && lengths[covered + run] == lengths[covered]) ++run;
      writer.write(run, ilog(entries - covered));
      covered += run;
    }
    return;
  }
  // With the sparse flag set, every entry gets a presence bit and unused ones stop there. Lengths
  // 1, 0, 2, 2 cost 4 presence bits plus 3 * 5 length bits.
  writer.write_bit(any_unused);
  for (const std::uint64_t length : lengths) {
    if (any_unused) {
      writer.write_bit(length != 0);
      if (length == 0) continue;
    }
    writer.write(static_cast<std::uint32_t>(length - 1), 5);
  }
}

// Takes the codebook by non-const reference because computing the lengths updates its
// entry_frequencies.
void write_codebook(BitWriter& writer, CodebookConfiguration& book) {
  writer.write(kCodebookSyncPattern, 24);
  writer.write(book.dimensions, 16);
  writer.write(book.entries, 24);
  write_lengths(writer, compute_codeword_lengths(book.codebook));
  writer.write(static_cast<std::uint32_t>(book.lookup_type), 4);
  // Without a lookup the codebook ends here; a decoder would take further bits as the next
  // section.
  if (book.lookup_type == VectorLookupType::kNoLookup) return;
  writer.write(float32_pack(book.minimum_value), 32);
  writer.write(float32_pack(book.delta_value), 32);
  writer.write(book.value_bits - 1u, 4);
  writer.write_bit(book.sequence_p);
  // The number of multiplicands is not written. A decoder derives it from the lookup type, entries
  // and dimensions, so the list must have exactly that size.
  for (const std::uint16_t value : book.multiplicands) writer.write(value, book.value_bits);
}

void write_floor(BitWriter& writer, const Floor1Configuration& floor) {
  writer.write(1, 16);
  writer.write(static_cast<std::uint32_t>(floor.partition_class_list.size()), 5);
  for (const std::uint8_t class_number : floor.partition_class_list) writer.write(class_number, 4);
  for (std::size_t i = 0; i < floor.class_dimensions.size(); ++i) {
    writer.write(floor.class_dimensions[i] - 1u, 3);
    writer.write(floor.class_subclasses[i], 2);
    // A decoder expects a masterbook just for classes with a nonzero subclass value, so the
    // optional must be set in exactly those cases.
    if (floor.class_masterbooks[i]) writer.write(*floor.class_masterbooks[i], 8);
    // Book numbers are shifted up by one to leave 0 for "no book": book 4 is written as 5.
    for (const auto& book : floor.subclass_books[i]) writer.write(book ? *book + 1u : 0u, 8);
  }
  writer.write(floor.multiplier - 1u, 2);
  writer.write(floor.rangebits, 4);
  // The two end points that Vorbis implies, 0 and 2^rangebits, are not transmitted and so must not
  // be in x_list.
  for (const std::uint16_t x : floor.x_list) writer.write(x, floor.rangebits);
}

void write_residue(BitWriter& writer, const ResidueConfiguration& residue) {
  writer.write(static_cast<std::uint32_t>(residue.residue_type), 16);
  writer.write(residue.begin, 24);
  writer.write(residue.end, 24);
  writer.write(residue.partition_size - 1, 24);
  writer.write(residue.classifications - 1u, 6);
  writer.write(residue.classbook, 8);
  for (const auto& passes : residue.books) {
    unsigned cascade = 0;
    // Bit n is set when pass n has a book. Books in passes 0 and 4 give 17, written as low bits 1,
    // a set flag, then high bits 2.
    for (unsigned pass = 0; pass < 8; ++pass) cascade |= passes[pass] ? 1u << pass : 0u;
    writer.write(cascade & 7, 3);
    writer.write_bit((cascade >> 3) != 0);
    if ((cascade >> 3) != 0) writer.write(cascade >> 3, 5);
  }
  // The books need a second loop because the format puts the cascades of all classifications
  // before the first book number.
  for (const auto& passes : residue.books) {
    for (const auto& book : passes) {
      if (book) writer.write(*book, 8);
    }
  }
}

void write_mapping(BitWriter& writer, const MappingConfiguration& mapping) {
  writer.write(0, 16);
  const std::size_t submaps = mapping.submaps.size();
  writer.write_bit(submaps > 1);
  if (submaps > 1) writer.write(static_cast<std::uint32_t>(submaps - 1), 4);
  writer.write_bit(!mapping.coupling_steps.empty());
  if (!mapping.coupling_steps.empty()) {
    // mux holds one entry per channel, even with a single submap, so its size gives the channel
    // count. Six channels need ilog(5) = 3 bits per channel number.
    const unsigned channel_bits = ilog(static_cast<std::uint32_t>(mapping.mux.size() - 1));
    writer.write(static_cast<std::uint32_t>(mapping.coupling_steps.size() - 1), 8);
    for (const auto& [magnitude, angle] : mapping.coupling_steps) {
      writer.write(magnitude, channel_bits);
      writer.write(angle, channel_bits);
    }
  }
  writer.write(0, 2);
  // With one submap the mux is left out, and a decoder assigns every channel to submap 0.
  if (submaps > 1) {
    for (const std::uint8_t submap : mapping.mux) writer.write(submap, 4);
  }
  for (const auto& [floor, residue] : mapping.submaps) {
    writer.write(0, 8);
    writer.write(floor, 8);
    writer.write(residue, 8);
  }
}

// The canonical codewords of the new lengths, stored reversed so that the
// writer's least-significant-first order sends the first bit first.
CodewordTable codeword_table(VorbisCodebook& codebook) {
  const auto lengths = compute_codeword_lengths(codebook);
  CodewordTable table(lengths.size());
  HuffmanTree tree;
  for (std::size_t entry = 0; entry < lengths.size(); ++entry) {
    const auto length = static_cast<unsigned>(lengths[entry]);
    if (length == 0) continue;
    // Inserting in entry order matters: a decoder assigns codewords from the lengths in that same
    // order. Unused entries are skipped and keep a default table element.
    const auto codeword = tree.insert(length, static_cast<std::uint32_t>(entry));
    if (!codeword) {
      marrowkit::internal_error("The new codeword lengths of codebook " + std::to_string(codebook.codebook_number) +
                                " overspecify its tree");
    }
    std::uint32_t reversed = 0;
    // Codeword 110 of length 3 becomes 011, which leaves the writer as 1, 1, 0.
    for (unsigned bit = 0; bit < length; ++bit) reversed |= ((*codeword >> bit) & 1u) << (length - 1 - bit);
    table[entry] = {reversed, static_cast<std::uint8_t>(length)};
  }
  return table;
}

}  // namespace

OptimizedCodecSetup rewrite_setup_header(CodecSetup setup, std::vector<std::uint8_t>& packet) {
  log(Level::kTrace, kSetupHeaderRewriteTarget, [] { return std::string("Optimizing setup header Vorbis packet"); });
  packet.clear();
  packet.push_back(5);
  constexpr std::string_view kPattern = "vorbis";
  packet.insert(packet.end(), kPattern.begin(), kPattern.end());
  // These leading bytes are whole, so they are pushed directly before the BitWriter starts
  // appending bits.
  packet.push_back(static_cast<std::uint8_t>(setup.codebooks.size() - 1));
  BitWriter writer(packet);
  for (auto& book : setup.codebooks) write_codebook(writer, book);
  writer.write(0, 6);   // One time domain transform,
  writer.write(0, 16);  // of type 0.
  write_count(writer, setup.floors.size());
  for (const auto& floor : setup.floors) write_floor(writer, floor);
  write_count(writer, setup.residues.size());
  for (const auto& residue : setup.residues) write_residue(writer, residue);
  write_count(writer, setup.mappings.size());
  for (const auto& mapping : setup.mappings) write_mapping(writer, mapping);
  write_count(writer, setup.modes.size());
  for (const auto& mode : setup.modes) {
    writer.write_bit(mode.blockflag);
    writer.write(0, 16);
    writer.write(0, 16);
    writer.write(mode.mapping, 8);
  }
  writer.write_bit(true);  // Framing.
  writer.finish();

  OptimizedCodecSetup optimized;
  optimized.codeword_tables.reserve(setup.codebooks.size());
  // The tables must be built before setup is moved from, as they read its codebooks.
  for (auto& book : setup.codebooks) optimized.codeword_tables.push_back(codeword_table(book.codebook));
  optimized.setup = std::move(setup);
  return optimized;
}

}  // namespace sablewren

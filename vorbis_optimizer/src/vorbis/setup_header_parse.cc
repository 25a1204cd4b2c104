/*
 * Turns a setup header packet into a CodecSetup in one forward pass over its bits.
 * parse_setup_header checks the packet and hands it to a SetupParser, which reads codebooks,
 * floors, residues, mappings and modes in that order; later sections name earlier ones by number,
 * and those numbers are checked against what has already been read. The first failure ends the
 * parse and no partial setup is returned. Codebook entries and tree nodes are counted across
 * codebooks against limits, since a few bytes can announce millions of entries.
 */
#include "vorbis_optimizer/src/vorbis/setup_header_parse.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "vorbis_optimizer/src/bitstream/bit_reader.h"
#include "vorbis_optimizer/src/log_targets.h"
#include "vorbis_optimizer/src/try.h"
#include "vorbis_optimizer/src/vorbis/float32.h"
#include "vorbis_optimizer/src/vorbis/header_packets.h"

namespace sablewren {
namespace {

using E = VorbisOptimizerError;
template <typename T>
using Result = std::expected<T, VorbisOptimizerError>;

// Room reserved up front for the multiplicands, whose count a damaged
// packet can make huge: the reads fail on the missing data first.
constexpr std::size_t kMultiplicandsReserve = 65535;

std::string num(std::uint64_t value) {
  return std::to_string(value);
}

// to_chars gives the shortest text that reads back as the same double, which takes at most 24
// characters, so it fits the buffer and result.ec needs no check.
std::string float_text(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string bool_text(bool value) {
  return value ? "true" : "false";
}

std::string optional_book_text(const std::optional<std::uint8_t>& book) {
  return book ? "Some(" + num(*book) + ")" : "None";
}

template <typename Build>
void trace(Build&& build) {
  log(Level::kTrace, kSetupHeaderParseTarget, std::forward<Build>(build));
}
template <typename Build>
void debug(Build&& build) {
  log(Level::kDebug, kSetupHeaderParseTarget, std::forward<Build>(build));
}
template <typename Build>
void info(Build&& build) {
  log(Level::kInfo, kSetupHeaderParseTarget, std::forward<Build>(build));
}

// Good for one parse() call on one packet: the position of reader_ and the running totals are not
// reset.
class SetupParser {
 public:
  // Needs a packet of at least 8 bytes, which parse_setup_header ensures. Byte 7 holds the
  // codebook count minus one, so 0xFF means 256 codebooks; that is why the count is kept in 16
  // bits. Bit reading starts at the byte after it.
  SetupParser(std::span<const std::uint8_t> packet, const VorbisIdentification& identification)
      : reader_(packet.subspan(8)),
        packet_length_(packet.size()),
        codebook_count_(static_cast<std::uint16_t>(packet[7] + 1)),
        audio_channels_(identification.audio_channels) {}

  Result<CodecSetup> parse() {
    CodecSetup setup;
    SABLEWREN_TRY(parse_codebooks(setup));
    SABLEWREN_TRY(skip_time_domain_transforms());
    SABLEWREN_TRY(parse_floors(setup));
    SABLEWREN_TRY(parse_residues(setup));
    SABLEWREN_TRY(parse_mappings(setup));
    SABLEWREN_TRY(parse_modes(setup));
    return setup;
  }

 private:
  // Every field is read through here, so running out of data surfaces as one kind of failure. The
  // error is built with the length of the whole packet, because reader_ sees only the part from
  // byte 8 on.
  Result<std::uint32_t> read(unsigned width) {
    const auto value = reader_.read(width);
    if (!value) return std::unexpected(packet_read_error(value.error(), packet_length_));
    return *value;
  }
  // The cast keeps the low 8 bits, so a width above 8 would lose data silently.
  Result<std::uint8_t> read_u8(unsigned width) {
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t value, read(width));
    return static_cast<std::uint8_t>(value);
  }
  Result<std::uint16_t> read_u16(unsigned width) {
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t value, read(width));
    return static_cast<std::uint16_t>(value);
  }
  Result<bool> read_flag() {
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t value, read(1));
    return value != 0;
  }
  // A count of 6 bits plus one.
  Result<std::size_t> read_count() {
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t value, read(6));
    return std::size_t{value} + 1;
  }
  // An 8-bit number can name a codebook that does not exist. With 12 codebooks, 0 to 11 pass and
  // 12 fails, so a number returned from here can index the codebooks directly.
  Result<std::uint8_t> read_codebook_number() {
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t book, read_u8(8));
    if (book >= codebook_count_) return std::unexpected(E::InvalidCodebookNumber{book});
    return book;
  }

  Result<void> parse_codebooks(CodecSetup& setup) {
    info([&] { return "Codebook count: " + num(codebook_count_); });
    setup.codebooks.reserve(codebook_count_);
    for (std::uint16_t number = 0; number < codebook_count_; ++number) {
      setup.codebooks.emplace_back();
      SABLEWREN_TRY(parse_codebook(number, setup.codebooks.back()));
    }
    return {};
  }

  // Reads the fields in packet order and builds the tree last, as that takes no bits. An
  // impossible set of codeword lengths is therefore reported only after the lookup data has been
  // read. The tree must be built before the next codebook, which overwrites lengths_.
  Result<void> parse_codebook(std::uint16_t number, CodebookConfiguration& book) {
    SABLEWREN_TRY(read(24));  // The sync pattern, not compared.
    SABLEWREN_ASSIGN_OR_RETURN(book.dimensions, read_u16(16));
    SABLEWREN_ASSIGN_OR_RETURN(book.entries, read(24));
    SABLEWREN_ASSIGN_OR_RETURN(const bool ordered, read_flag());
    debug([&] {
      return "Codebook " + num(number) + ": " + num(book.dimensions) + " dimensions, " + num(book.entries) +
             " entries, ordered: " + bool_text(ordered);
    });
    // Checked before anything of this size is allocated. Comparing with the room left rather than
    // adding first cannot wrap, because total_entries_ never passes the limit.
    if (book.entries > kMaxSetupCodebookEntries - total_entries_) return std::unexpected(E::InvalidSetupValue{});
    total_entries_ += book.entries;

    // Resets what the previous codebook left behind; entries that a sparse codebook skips keep
    // this 0.
    lengths_.assign(book.entries, 0);
    if (ordered) {
      SABLEWREN_TRY(read_ordered_lengths(book.entries));
    } else {
      SABLEWREN_TRY(read_unordered_lengths(number, book.entries));
    }
    SABLEWREN_TRY(parse_lookup(number, book));

    book.codebook.entry_frequencies.assign(book.entries, 0);
    book.codebook.frequencies_pending = true;
    book.codebook.codebook_number = number;
    return build_tree(number, book.codebook.huffman_tree);
  }

  // Lengths come as runs: each count says how many of the next entries have the current length,
  // which then grows by one. The width of a count shrinks with the entries left. For 6 entries
  // starting at length 2, a count of 2 in ilog(6) = 3 bits gives entries 0 and 1 length 2, then a
  // count of 4 in ilog(4) = 3 bits gives entries 2 to 5 length 3.
  Result<void> read_ordered_lengths(std::uint32_t entries) {
    SABLEWREN_ASSIGN_OR_RETURN(std::uint32_t length, read(5));
    ++length;
    std::uint32_t entry = 0;
    while (entry < entries) {
      // A count of 0 is allowed and just skips a length, so this check also ends the loop after at
      // most 32 rounds. HuffmanTree::insert accepts no greater depth either.
      if (length > 32) return std::unexpected(E::TooBigCodewordLength{});
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t count, read(ilog(entries - entry)));
      // The bits of a count can express more than the entries left: with 4 left, 3 bits can say 7.
      // Without this check the fill would run past the end of lengths_.
      if (count > entries - entry) return std::unexpected(E::InvalidSetupValue{});
      std::fill_n(lengths_.begin() + entry, count, static_cast<std::uint8_t>(length));
      entry += count;
      ++length;
    }
    return {};
  }

  // In a sparse codebook each entry starts with a flag, and an unused entry has no length after
  // it. Otherwise every entry has a 5-bit length, stored minus one, so the lengths are 1 to 32.
  Result<void> read_unordered_lengths(std::uint16_t number, std::uint32_t entries) {
    SABLEWREN_ASSIGN_OR_RETURN(const bool sparse, read_flag());
    trace([&] { return "Codebook " + num(number) + " is sparse: " + bool_text(sparse); });
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
      if (sparse) {
        SABLEWREN_ASSIGN_OR_RETURN(const bool used, read_flag());
        if (!used) continue;
      }
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t length, read(5));
      lengths_[entry] = static_cast<std::uint8_t>(length + 1);
    }
    return {};
  }

  Result<void> parse_lookup(std::uint16_t number, CodebookConfiguration& book) {
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t raw_type, read_u8(4));
    const auto type = vector_lookup_type_from_int(raw_type);
    if (!type) return std::unexpected(E::ReservedLookupType{type.error()});
    book.lookup_type = *type;
    // Without a lookup the packet holds none of the fields below, so reading them would consume
    // bits of the next codebook.
    if (book.lookup_type == VectorLookupType::kNoLookup) {
      debug([&] { return "Codebook " + num(number) + " is not used for vector decoding"; });
      return {};
    }
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t minimum, read(32));
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t delta, read(32));
    book.minimum_value = float32_unpack(minimum);
    book.delta_value = float32_unpack(delta);
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t value_bits, read_u8(4));
    book.value_bits = static_cast<std::uint8_t>(value_bits + 1);
    SABLEWREN_ASSIGN_OR_RETURN(book.sequence_p, read_flag());
    // The implicit type stores one set of values shared by all dimensions, the other type one
    // value for each dimension of each entry. For 81 entries of 4 dimensions that is 3 values (3^4
    // = 81) against 324. The product needs 64 bits: 24-bit entries times 16-bit dimensions can
    // reach almost 2^40.
    const std::uint64_t values = book.lookup_type == VectorLookupType::kImplicitlyPopulated
                                     ? lookup1_values(book.entries, book.dimensions)
                                     : std::uint64_t{book.entries} * book.dimensions;
    debug([&] {
      return "Codebook " + num(number) + " vector lookup: type " + num(raw_type) + " (" +
             vector_lookup_type_debug_text(book.lookup_type) + "), minimum value " + float_text(book.minimum_value) +
             ", delta value " + float_text(book.delta_value) + ", value bits " + num(book.value_bits) +
             ", value count " + num(values);
    });
    book.multiplicands.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(values, kMultiplicandsReserve)));
    // value_bits is at least 1, so each round uses up part of the packet and a huge count ends in
    // a read error.
    for (std::uint64_t i = 0; i < values; ++i) {
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint16_t value, read_u16(book.value_bits));
      book.multiplicands.push_back(value);
    }
    return {};
  }

  // Entries are inserted in ascending order because each codeword depends on the places already
  // taken: lengths 2, 1, 2 give 00, 1, 01, while 1, 2, 2 give 0, 10, 11. Lengths that ask for more
  // places than the tree has are an error; places left free are not.
  Result<void> build_tree(std::uint16_t number, HuffmanTree& tree) {
    // insert() would leave the branch for bit 1 absent; single_entry() makes both bits decode
    // entry 0. A lone entry of another length takes the normal path.
    if (lengths_.size() == 1 && lengths_[0] == 1) {
      tree = HuffmanTree::single_entry();
      tree.build_lookup();
      return {};
    }
    for (std::size_t entry = 0; entry < lengths_.size(); ++entry) {
      if (lengths_[entry] == 0) continue;
      if (!tree.insert(lengths_[entry], static_cast<std::uint32_t>(entry))) {
        return std::unexpected(E::CodebookError{CodebookDecodeError::InvalidCodebookCodewords{number, {}}});
      }
      // One insertion adds at most 32 nodes: checking after each bounds the
      // memory of the trees.
      if (tree.node_count() > kMaxSetupTreeNodes - total_tree_nodes_) {
        return std::unexpected(E::InvalidSetupValue{});
      }
    }
    total_tree_nodes_ += tree.node_count();
    tree.build_lookup();
    return {};
  }

  // The values are dropped but still have to be read, so that the floor count is taken from the
  // right bit.
  Result<void> skip_time_domain_transforms() {
    SABLEWREN_ASSIGN_OR_RETURN(const std::size_t count, read_count());
    info([&] { return "Time domain transforms (unused): " + num(count); });
    for (std::size_t i = 0; i < count; ++i) SABLEWREN_TRY(read(16));
    return {};
  }

  Result<void> parse_floors(CodecSetup& setup) {
    SABLEWREN_ASSIGN_OR_RETURN(const std::size_t count, read_count());
    info([&] { return "Floor configurations count: " + num(count); });
    setup.floors.reserve(count);
    for (std::size_t number = 0; number < count; ++number) {
      setup.floors.emplace_back();
      SABLEWREN_TRY(parse_floor(static_cast<std::uint8_t>(number), setup.floors.back()));
    }
    return {};
  }

  // Reads the class of each partition, then the description of each class, then the x positions.
  // The number of classes and the number of positions are not in the packet but follow from the
  // partition list and the class dimensions.
  Result<void> parse_floor(std::uint8_t number, Floor1Configuration& floor) {
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint16_t type, read_u16(16));
    if (type != 1) return std::unexpected(E::UnsupportedFloorType{type});
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t partitions, read_u8(5));
    floor.partition_class_list.reserve(partitions);
    for (std::uint8_t i = 0; i < partitions; ++i) {
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t class_number, read_u8(4));
      floor.partition_class_list.push_back(class_number);
    }
    // Classes 0 up to the highest one named are all in the packet, even those no partition uses: a
    // list of 0, 2, 0 means 3 classes. An empty list has no maximum to dereference, hence the
    // separate case.
    const std::size_t classes =
        partitions == 0
            ? 0
            : std::size_t{*std::max_element(floor.partition_class_list.begin(), floor.partition_class_list.end())} + 1;
    debug([&] {
      return "Floor " + num(number) + ": type " + num(type) + ", " + num(partitions) + " partitions, " + num(classes) +
             " classes";
    });
    floor.class_dimensions.reserve(classes);
    floor.class_subclasses.reserve(classes);
    floor.class_masterbooks.reserve(classes);
    floor.subclass_books.reserve(classes);
    for (std::size_t i = 0; i < classes; ++i) {
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t dimensions, read_u8(3));
      floor.class_dimensions.push_back(static_cast<std::uint8_t>(dimensions + 1));
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t subclasses, read_u8(2));
      floor.class_subclasses.push_back(subclasses);
      std::optional<std::uint8_t> masterbook;
      // With 0 subclass bits there is just one subclass book to pick from, so the packet holds no
      // masterbook number for the class.
      if (subclasses != 0) {
        SABLEWREN_ASSIGN_OR_RETURN(masterbook, read_codebook_number());
        debug([&] {
          return "Floor " + num(number) + ", subclass " + num(subclasses) + " codebook: " + num(*masterbook);
        });
      } else {
        debug([&] { return "Floor " + num(number) + ", subclass " + num(subclasses) + " has no codebook"; });
      }
      floor.class_masterbooks.push_back(masterbook);
      auto& books = floor.subclass_books.emplace_back();
      books.reserve(std::size_t{1} << subclasses);
      // subclasses is a number of bits, not a count: 2 means 4 books.
      for (unsigned j = 0; j < (1u << subclasses); ++j) {
        SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t value, read_u8(8));
        std::optional<std::uint8_t> book;
        // Book numbers are stored plus one, with 0 for no book: 5 means codebook 4. This differs
        // from read_codebook_number(), so the range is checked here on the number after
        // subtraction.
        if (value != 0) {
          book = static_cast<std::uint8_t>(value - 1);
          if (*book >= codebook_count_) return std::unexpected(E::InvalidCodebookNumber{*book});
        }
        debug([&] { return "Floor " + num(number) + " vector partition codebook: " + optional_book_text(book); });
        books.push_back(book);
      }
    }
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t multiplier, read_u8(2));
    floor.multiplier = static_cast<std::uint8_t>(multiplier + 1);
    SABLEWREN_ASSIGN_OR_RETURN(floor.rangebits, read_u8(4));
    // Each partition adds as many points as its class has dimensions, so a class used twice adds
    // its count twice. Class numbers are in range because the class count came from their maximum.
    // At most 31 partitions of 8 points, 248 in all, are read before the limit below is applied,
    // which keeps the linear search for duplicates short.
    for (const std::uint8_t class_number : floor.partition_class_list) {
      for (std::uint8_t i = 0; i < floor.class_dimensions[class_number]; ++i) {
        SABLEWREN_ASSIGN_OR_RETURN(const std::uint16_t x, read_u16(floor.rangebits));
        if (std::find(floor.x_list.begin(), floor.x_list.end(), x) != floor.x_list.end()) {
          return std::unexpected(E::RepeatedFloor1Point{number});
        }
        floor.x_list.push_back(x);
      }
    }
    if (floor.x_list.size() > 65) return std::unexpected(E::TooManyFloor1Points{number});
    return {};
  }

  Result<void> parse_residues(CodecSetup& setup) {
    SABLEWREN_ASSIGN_OR_RETURN(const std::size_t count, read_count());
    info([&] { return "Residue count: " + num(count); });
    setup.residues.reserve(count);
    for (std::size_t number = 0; number < count; ++number) {
      setup.residues.emplace_back();
      SABLEWREN_TRY(parse_residue(number, setup.codebooks, setup.residues.back()));
    }
    return {};
  }

  Result<void> parse_residue(std::size_t number, const std::vector<CodebookConfiguration>& codebooks,
                             ResidueConfiguration& residue) {
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint16_t raw_type, read_u16(16));
    const auto type = residue_type_from_int(raw_type);
    if (!type) return std::unexpected(E::ReservedResidueType{type.error()});
    residue.residue_type = *type;
    SABLEWREN_ASSIGN_OR_RETURN(residue.begin, read(24));
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t end, read(24));
    // An end below begin is raised to begin, which makes the range empty: begin 100 and end 40
    // become 100 and 100. Code that computes end - begin thus cannot wrap.
    residue.end = std::max(end, residue.begin);
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t partition_size, read(24));
    // Stored minus one, so a partition size is never 0.
    residue.partition_size = partition_size + 1;
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t classifications, read_u8(6));
    residue.classifications = static_cast<std::uint8_t>(classifications + 1);
    SABLEWREN_ASSIGN_OR_RETURN(residue.classbook, read_u8(8));
    debug([&] {
      return "Residue " + num(number) + ": type " + num(raw_type) + " (" +
             residue_type_debug_text(residue.residue_type) + "), begin " + num(residue.begin) + ", end " +
             num(residue.end) + ", partition size " + num(residue.partition_size) + ", classifications " +
             num(residue.classifications) + ", classbook " + num(residue.classbook);
    });
    // The range check must come first, as it guards the indexing after it. A classbook also needs
    // an entry for every combination of classifications over its dimensions: 10 classifications in
    // 2 dimensions need 100 entries, so a book of 64 is refused with the same error.
    if (residue.classbook >= codebook_count_ ||
        classification_words(residue.classifications, codebooks[residue.classbook].dimensions) >
            codebooks[residue.classbook].entries) {
      return std::unexpected(E::InvalidCodebookNumber{residue.classbook});
    }
    // The packet holds the cascades of all classifications before the first book number, so they
    // are collected here and used in a second loop. A cascade is a mask of 8 passes, 3 low bits
    // and 5 optional high ones: low 5 and high 2 give 2 * 8 + 5 = 21, binary 10101, so passes 0, 2
    // and 4 have a book.
    std::vector<std::uint8_t> cascades(residue.classifications);
    for (auto& cascade : cascades) {
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t low, read_u8(3));
      SABLEWREN_ASSIGN_OR_RETURN(const bool has_high, read_flag());
      std::uint8_t high = 0;
      if (has_high) {
        SABLEWREN_ASSIGN_OR_RETURN(high, read_u8(5));
      }
      cascade = static_cast<std::uint8_t>(high * 8 + low);
    }
    residue.books.resize(residue.classifications);
    for (std::size_t classification = 0; classification < cascades.size(); ++classification) {
      for (unsigned pass = 0; pass < 8; ++pass) {
        // A clear bit means that no number is in the packet for this pass; reading one anyway
        // would shift all that follows.
        if ((cascades[classification] >> pass & 1) == 0) continue;
        SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t book, read_codebook_number());
        trace([&] { return "Read residue book " + num(book) + " for classification " + num(classification); });
        residue.books[classification][pass] = book;
      }
    }
    return {};
  }

  // classifications^dimensions, saturating at 2^32 - 1.
  static std::uint32_t classification_words(std::uint32_t classifications, std::uint16_t dimensions) {
    std::uint64_t words = 1;
    // Stops once the product leaves 32 bits. A factor is at most 64, so the last product stays far
    // inside 64 bits. The saturated result exceeds any 24-bit entry count, and 0 dimensions give
    // 1.
    for (std::uint16_t i = 0; i < dimensions && words <= 0xFFFF'FFFFu; ++i) words *= classifications;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(words, 0xFFFF'FFFFu));
  }

  Result<void> parse_mappings(CodecSetup& setup) {
    SABLEWREN_ASSIGN_OR_RETURN(const std::size_t count, read_count());
    info([&] { return "Mapping count: " + num(count); });
    setup.mappings.reserve(count);
    for (std::size_t number = 0; number < count; ++number) {
      setup.mappings.emplace_back();
      SABLEWREN_TRY(parse_mapping(number, setup, setup.mappings.back()));
    }
    return {};
  }

  Result<void> parse_mapping(std::size_t number, const CodecSetup& setup, MappingConfiguration& mapping) {
    // Just wide enough for the highest channel number: 1 bit for 2 channels, 3 bits for 6.
    const unsigned channel_bits = ilog(audio_channels_ - 1u);
    SABLEWREN_ASSIGN_OR_RETURN(const std::uint16_t type, read_u16(16));
    if (type != 0) return std::unexpected(E::ReservedMappingType{type});
    SABLEWREN_ASSIGN_OR_RETURN(const bool has_submaps, read_flag());
    std::uint8_t submaps = 1;
    if (has_submaps) {
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t value, read_u8(4));
      submaps = static_cast<std::uint8_t>(value + 1);
    }
    debug([&] { return "Mapping " + num(number) + " floor and residue submap count: " + num(submaps); });
    SABLEWREN_ASSIGN_OR_RETURN(const bool coupled, read_flag());
    if (coupled) {
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint32_t steps, read(8));
      mapping.coupling_steps.reserve(steps + 1);
      // The stored number is the count minus one, hence the inclusive bound and 1 to 256 steps.
      for (std::uint32_t step = 0; step <= steps; ++step) {
        SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t magnitude, read_u8(channel_bits));
        SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t angle, read_u8(channel_bits));
        // With 6 channels the 3 bits can also say 6 or 7, so both numbers need the range check. A
        // channel cannot be coupled with itself, which means that a coupled mapping of a mono
        // stream always fails here.
        if (angle >= audio_channels_ || angle == magnitude || magnitude >= audio_channels_) {
          return std::unexpected(E::InvalidChannelMapping{magnitude, angle, audio_channels_});
        }
        trace([&] {
          return "Mapping " + num(number) + ", channel mapping " + num(step) + ": magnitude channel " + num(magnitude) +
                 ", angle channel " + num(angle);
        });
        mapping.coupling_steps.emplace_back(magnitude, angle);
      }
    } else {
      trace([&] { return "Not using channel mappings for mapping " + num(number); });
    }
    SABLEWREN_TRY(read(2));  // Reserved, not checked.
    // With a single submap the packet has no list, and every channel stays with submap 0.
    mapping.mux.assign(audio_channels_, 0);
    if (submaps > 1) {
      for (auto& submap : mapping.mux) {
        SABLEWREN_ASSIGN_OR_RETURN(submap, read_u8(4));
        if (submap >= submaps) return std::unexpected(E::InvalidChannelMultiplexing{submap, submaps});
      }
    }
    trace([&] {
      std::string list = "[";
      for (std::size_t i = 0; i < mapping.mux.size(); ++i) list += (i == 0 ? "" : ", ") + num(mapping.mux[i]);
      return "Read mapping " + num(number) + " channel floor and residue submapping settings: " + list + "]";
    });
    mapping.submaps.reserve(submaps);
    for (std::uint8_t submap = 0; submap < submaps; ++submap) {
      SABLEWREN_TRY(read(8));  // The unused time configuration.
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t floor, read_u8(8));
      // Compares with lists that are already complete, so mappings have to be parsed after floors
      // and residues.
      if (floor >= setup.floors.size()) return std::unexpected(E::InvalidFloorNumber{floor});
      SABLEWREN_ASSIGN_OR_RETURN(const std::uint8_t residue, read_u8(8));
      if (residue >= setup.residues.size()) return std::unexpected(E::InvalidResidueNumber{residue});
      info([&] {
        return "Mapping " + num(number) + ", submap " + num(submap) + ": floor " + num(floor) + ", residue " +
               num(residue);
      });
      mapping.submaps.emplace_back(floor, residue);
    }
    return {};
  }

  Result<void> parse_modes(CodecSetup& setup) {
    SABLEWREN_ASSIGN_OR_RETURN(const std::size_t count, read_count());
    info([&] { return "Mode count: " + num(count); });
    setup.modes.reserve(count);
    for (std::size_t number = 0; number < count; ++number) {
      ModeConfiguration mode;
      SABLEWREN_ASSIGN_OR_RETURN(mode.blockflag, read_flag());
      SABLEWREN_TRY(read(16));  // Window type, not checked.
      SABLEWREN_TRY(read(16));  // Transform type, not checked.
      SABLEWREN_ASSIGN_OR_RETURN(mode.mapping, read_u8(8));
      // The mappings are complete by now, so a stored mode always names an existing one.
      if (mode.mapping >= setup.mappings.size()) return std::unexpected(E::InvalidMappingNumber{mode.mapping});
      debug([&] {
        return "Mode " + num(number) + ": uses big block size: " + bool_text(mode.blockflag) + ", mapping number " +
               num(mode.mapping);
      });
      setup.modes.push_back(mode);
    }
    return {};
  }

  // One position shared by all the parse methods: each must consume exactly the bits of its
  // section, even of fields it ignores, or everything after it is misread.
  BitReader reader_;
  std::size_t packet_length_;
  std::uint16_t codebook_count_;
  std::uint8_t audio_channels_;
  std::uint32_t total_entries_ = 0;
  std::size_t total_tree_nodes_ = 0;
  // The codeword lengths of the codebook being read (0: unused entry).
  std::vector<std::uint8_t> lengths_;
};

}  // namespace

// Finds the largest r with r^dimensions <= entries by bisection in integers, which avoids the
// rounding of a floating-point root at exact powers. For 81 entries and 4 dimensions the search
// narrows from 0..82 to low 3 (3^4 = 81 fits) and high 4 (4^4 = 256 does not), and returns 3. With
// 0 entries the loop does not run and the result is 0.
std::uint32_t lookup1_values(std::uint32_t entries, std::uint16_t dimensions) {
  // Any r to the power 0 is 1, so there is no largest one; the highest value stands in for it, and
  // the caller then asks for more values than an ordinary packet holds.
  if (dimensions == 0) return 0xFFFF'FFFFu;
  // r^dimensions <= entries, with the power computed exactly (saturating).
  const auto fits = [&](std::uint64_t r) {
    std::uint64_t power = 1;
    for (std::uint16_t i = 0; i < dimensions; ++i) {
      // Cannot overflow: power is at most entries before the step and r at most 2^32 - 1, so the
      // product fits 64 bits.
      power *= r;
      if (power > entries) return false;
    }
    return true;
  };
  std::uint64_t low = 0;
  std::uint64_t high = std::uint64_t{entries} + 1;  // fits(high) is false for entries >= 1, or high = 1.
  // Throughout the loop low fits and high does not, so low is the answer once they are neighbours.
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return static_cast<std::uint32_t>(low);
}

std::expected<CodecSetup, VorbisOptimizerError> parse_setup_header(std::span<const std::uint8_t> packet,
                                                                   const VorbisIdentification& identification) {
  trace([] { return std::string("Decoding setup header Vorbis packet"); });
  SABLEWREN_TRY(validate_header_packet(packet, PacketType::kSetupHeader));
  // Validation lets 7 bytes pass, but the parser also needs the codebook count in the eighth; 7 is
  // the only short size left to refuse.
  if (packet.size() == 7) return std::unexpected(E::TooSmallPacket{7});
  return SetupParser(packet, identification).parse();
}

}  // namespace sablewren

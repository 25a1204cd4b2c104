#include "vorbis_optimizer/src/vorbis/audio_packet.h"

#include <algorithm>
#include <string>

#include "src/util/internal_error.h"
#include "vorbis_optimizer/src/bitstream/bit_reader.h"
#include "vorbis_optimizer/src/bitstream/bit_writer.h"
#include "vorbis_optimizer/src/log_targets.h"
#include "vorbis_optimizer/src/vorbis/codebook.h"
#include "vorbis_optimizer/src/vorbis/setup_header_parse.h"

namespace sablewren {
namespace {

using E = VorbisOptimizerError;

// Where a walk stopped early.
enum class Stage : std::uint8_t { kPacketType, kMode, kWindow, kBody };

// The first field a decoder could not read: a raw field of `width` bits,
// or an entry of codebook `book`.
struct EndOfPacket {
  Stage stage = Stage::kBody;
  // Tells which of the next two fields counts: `book` when true, `width` when false.
  bool entry = false;
  unsigned width = 0;
  std::uint16_t book = 0;
};

// One walk over a packet; kRewrite selects the second pass, which writes
// what it reads. A step returns false when the walk stops: at the end of
// the packet (end_ holds where) or on an error (error_ holds it).
template <bool kRewrite>
class Walk {
 public:
  // `tables` and `out` may be null when kRewrite is false, because they are dereferenced in
  // rewriting code alone. The trace switches are read once per packet, which leaves the inner
  // loops a plain bool to test.
  Walk(std::span<const std::uint8_t> packet, const VorbisIdentification& identification, CodecSetup& setup,
       AudioPacketScratch& scratch, const std::vector<CodewordTable>* tables, std::vector<std::uint8_t>* out)
      : packet_(packet),
        reader_(packet),
        identification_(identification),
        setup_(setup),
        scratch_(scratch),
        tables_(tables),
        out_(out),
        trace_(marrowkit::logging::enabled(Level::kTrace, kAudioPacketCommonTarget)),
        trace_entries_(marrowkit::logging::enabled(Level::kTrace, kCodebookTarget)) {
    if constexpr (kRewrite) {
      // The previous packet's bytes go before the writer is attached. After a discard or an error,
      // `out` holds no finished packet, since those paths skip finish().
      out_->clear();
      writer_.emplace(*out_);
      scratch_.padding_holds_field = false;
    }
  }

  std::expected<AudioPacketVerdict, VorbisOptimizerError> run() {
    std::uint16_t block_size = 0;
    if (walk(block_size)) {
      if constexpr (kRewrite) writer_->finish();
      return block_size;
    }
    // The error has to be tested before the stage: a failure leaves end_ at its default of kBody,
    // which would otherwise pass for a packet worth keeping.
    if (error_) return std::unexpected(std::move(*error_));
    if (end_.stage == Stage::kPacketType) return std::nullopt;
    if (end_.stage != Stage::kBody) {
      log(Level::kTrace, kAudioPacketCommonTarget,
          [] { return std::string("Discarding audio packet due to premature end of packet"); });
      return std::nullopt;
    }
    log(Level::kTrace, kAudioPacketCommonTarget,
        [] { return std::string("Keeping audio packet that ends before its last field"); });
    if constexpr (kRewrite) {
      // The padding depends on the count of bits written so far and goes through the same writer,
      // so it must come before finish().
      pad_to_fail_like_input();
      writer_->finish();
    }
    return block_size;
  }

 private:
  template <typename Build>
  void trace(Build&& build) const {
    if (trace_) log(Level::kTrace, kAudioPacketCommonTarget, std::forward<Build>(build));
  }

  bool fail(VorbisOptimizerError error) {
    error_.emplace(std::move(error));
    return false;
  }

  bool raw(unsigned width, Stage stage, std::uint32_t& value) {
    const auto read = reader_.read(width);
    if (!read) {
      // Running out of data is the one read failure that counts as an early end; the others become
      // errors. In both cases nothing is written for the field, so the output stops at the end of
      // the last complete one.
      if (read.error() != BitReadError::kEndOfData) return fail(packet_read_error(read.error(), packet_.size()));
      end_ = {stage, false, width, 0};
      return false;
    }
    value = *read;
    if constexpr (kRewrite) writer_->write(value, width);
    return true;
  }

  bool entry(std::uint16_t book, std::uint32_t& value) {
    // The index is not checked here, so callers must pass the number of an existing codebook. The
    // reference is mutable because reading an entry may raise its use count.
    VorbisCodebook& codebook = setup_.codebooks[book].codebook;
    const EntryRead read = read_codebook_entry(codebook, reader_, trace_entries_);
    if (read.status != EntryStatus::kOk) [[unlikely]] {
      if (read.status == EntryStatus::kEndOfPacket) {
        end_ = {Stage::kBody, true, 0, book};
        return false;
      }
      return fail(E::CodebookError{entry_read_error(codebook, read.status)});
    }
    value = read.entry;
    // Entry numbers stay the same and only their codewords change, which is why the decoded values
    // survive the rewrite. A codeword cut short by the end of the packet never gets this far.
    if constexpr (kRewrite) write_codeword(*tables_, book, value, *writer_);
    return true;
  }

  bool walk(std::uint16_t& block_size) {
    std::uint32_t value = 0;
    if (!raw(1, Stage::kPacketType, value)) return false;
    // Vorbis header packets have odd type numbers, so a set first bit means a header. The error
    // names the identification header whichever header it was.
    if (value != 0) return fail(E::UnexpectedPacketType{PacketType::kAudio, PacketType::kIdentificationHeader});
    std::uint32_t mode_number = 0;
    // The field is just wide enough for the highest mode number, which can still admit numbers
    // that do not exist: with 3 modes it takes ilog(2) = 2 bits, so a 3 can be read and is
    // rejected below.
    if (!raw(ilog(static_cast<std::uint32_t>(setup_.modes.size() - 1)), Stage::kMode, mode_number)) return false;
    if (mode_number >= setup_.modes.size()) {
      return fail(E::InvalidModeNumber{static_cast<std::uint8_t>(mode_number)});
    }
    trace([&] { return "Audio packet mode " + std::to_string(mode_number); });
    const ModeConfiguration& mode = setup_.modes[mode_number];
    block_size = mode.blockflag ? identification_.long_block_size : identification_.short_block_size;
    // Only long blocks carry the two flags for the neighbouring window shapes. Their values do not
    // affect the walk, but a packet that ends here is still discarded.
    if (mode.blockflag) {
      if (!raw(1, Stage::kWindow, value) || !raw(1, Stage::kWindow, value)) return false;
    }
    const MappingConfiguration& mapping = checked_at(setup_.mappings, mode.mapping);
    auto& do_not_decode = scratch_.do_not_decode;
    do_not_decode.assign(identification_.audio_channels, 0);
    // The channel loops below index `mux` by channel, so it must have exactly one submap number
    // per audio channel.
    if (mapping.mux.size() != do_not_decode.size()) marrowkit::internal_error("Mapping channel count mismatch");
    for (std::size_t channel = 0; channel < do_not_decode.size(); ++channel) {
      const std::uint8_t submap = mapping.mux[channel];
      trace([&] { return "Processing floor vector, submap " + std::to_string(submap); });
      const auto& floor = checked_at(setup_.floors, checked_at(mapping.submaps, submap).first);
      if (!raw(1, Stage::kBody, value)) return false;
      trace([&] { return std::string("Audio energy this frame: ") + (value != 0 ? "true" : "false"); });
      // A cleared flag means the channel has no floor in this packet, so no floor fields follow
      // it. The mark is provisional, as coupling may still clear it.
      if (value == 0) {
        do_not_decode[channel] = 1;
        continue;
      }
      if (!walk_floor(floor)) return false;
    }
    for (const auto& [magnitude, angle] : mapping.coupling_steps) {
      // A coupled pair is skipped only if both channels are unused: 1 & 0 gives 0, so a silent
      // channel still has residue when its partner has energy. The steps run in list order, each
      // seeing the marks left by earlier ones, and all must be done before the residues are read.
      const std::uint8_t both = do_not_decode.at(magnitude) & do_not_decode.at(angle);
      do_not_decode[magnitude] = both;
      do_not_decode[angle] = both;
    }
    for (std::size_t submap = 0; submap < mapping.submaps.size(); ++submap) {
      if (!walk_residue(mapping, submap, block_size)) return false;
    }
    return true;
  }

  bool walk_floor(const Floor1Configuration& floor) {
    // Bits needed for a floor value, by multiplier: the ranges are 256, 128, 86 and 64 values, so
    // multiplier 3 needs 7 bits to reach 85.
    static constexpr unsigned kYBits[4] = {8, 7, 7, 6};
    if (floor.multiplier < 1 || floor.multiplier > 4) marrowkit::internal_error("Floor multiplier out of range");
    const unsigned y_bits = kYBits[floor.multiplier - 1];
    std::uint32_t value = 0;
    if (!raw(y_bits, Stage::kBody, value) || !raw(y_bits, Stage::kBody, value)) return false;
    for (const std::uint8_t class_number : floor.partition_class_list) {
      const unsigned dimensions = floor.class_dimensions[class_number];
      const unsigned subclass_bits = floor.class_subclasses[class_number];
      const std::uint32_t subclass_mask = (1u << subclass_bits) - 1;
      std::uint32_t class_value = 0;
      // The masterbook is dereferenced without a test, so a class with subclass bits must have
      // one. With no subclass bits nothing is read, and the class value stays 0, which selects
      // subclass book 0 throughout.
      if (subclass_bits > 0 && !entry(*floor.class_masterbooks[class_number], class_value)) return false;
      for (unsigned i = 0; i < dimensions; ++i) {
        // Each dimension uses up the lowest subclass bits of the class value. With 2 bits and a
        // value of 6, the first dimension takes book 2, the second book 1 and later ones book 0. A
        // missing book means the packet has no field for that dimension.
        const auto& book = floor.subclass_books[class_number][class_value & subclass_mask];
        class_value >>= subclass_bits;
        if (book && !entry(*book, value)) return false;
      }
    }
    return true;
  }

  bool walk_residue(const MappingConfiguration& mapping, std::size_t submap, std::uint16_t block_size) {
    // The vectors that are decoded: the submap's channels that are not
    // do-not-decode, in channel order. The others read nothing.
    auto& vectors = scratch_.vectors;
    vectors.clear();
    std::uint32_t channels = 0;
    for (std::size_t channel = 0; channel < mapping.mux.size(); ++channel) {
      if (mapping.mux[channel] != submap) continue;
      ++channels;
      if (scratch_.do_not_decode[channel] == 0) vectors.push_back(static_cast<std::uint32_t>(channel));
    }
    if (vectors.empty()) {
      trace([] { return std::string("All residue vectors are marked do not decode, skipping residue processing"); });
      return true;
    }
    trace([&] { return "Processing residue vectors, submap " + std::to_string(submap); });
    const ResidueConfiguration& residue = checked_at(setup_.residues, mapping.submaps[submap].second);
    std::uint32_t length = block_size / 2u;
    if (residue.residue_type == ResidueType::kInterleavedVectors) {
      length *= channels;
      vectors.assign(1, 0);
    }
    const std::uint32_t begin = std::min(residue.begin, length);
    const std::uint32_t end = std::min(residue.end, length);
    if (begin == end) {
      trace([] { return std::string("No residue to decode, skipping"); });
      return true;
    }
    if (residue.partition_size == 0 || residue.classifications == 0) {
      marrowkit::internal_error("Residue partition size or classification count of 0");
    }
    const std::size_t partitions = (end - begin) / residue.partition_size;
    const CodebookConfiguration& classbook = checked_at(setup_.codebooks, residue.classbook);
    const std::size_t classwords = classbook.dimensions;
    if (partitions > 0 && classwords == 0) {
      // A partition word of no partitions would never move the walk on.
      return fail(E::InvalidCodebookDimension{residue.classbook, 0, 1});
    }
    // Pass 0 reads a partition word per decoded vector for each group of
    // `classwords` partitions; its digits in base `classifications`, the
    // last first, are the classes of the group's partitions, which the
    // later passes read again. A classbook holds at least
    // classifications^classwords entries (the setup header parse checks
    // it), so with two classes or more a group has at most 24 partitions;
    // with one, every partition is of class 0 and no class is kept. The
    // walk's time and memory follow the words and entries it reads.
    auto& classes = scratch_.classes;
    classes.clear();
    const bool one_class = residue.classifications == 1;
    for (unsigned pass = 0; pass < 8; ++pass) {
      const bool pass_has_books = std::any_of(residue.books.begin(), residue.books.end(),
                                              [&](const auto& books) { return books[pass].has_value(); });
      if (pass > 0 && !pass_has_books) continue;
      std::size_t group_classes = 0;  // Where the group's classes start.
      for (std::size_t first = 0; first < partitions; first += classwords) {
        const std::size_t in_group = std::min(classwords, partitions - first);
        if (pass == 0) {
          for (std::size_t v = 0; v < vectors.size(); ++v) {
            std::uint32_t word = 0;
            if (!entry(residue.classbook, word)) return false;
            if (!one_class) keep_classes(word, residue.classifications, classwords, in_group);
          }
        }
        if (!pass_has_books) continue;
        for (std::size_t k = 0; k < in_group; ++k) {
          for (std::size_t v = 0; v < vectors.size(); ++v) {
            const std::uint32_t class_number = one_class ? 0 : classes[group_classes + v * in_group + k];
            if (class_number >= residue.books.size()) return fail(E::InvalidVectorQuantizationClassbook{class_number});
            const auto& book = residue.books[class_number][pass];
            if (book && !walk_partition(*book, residue.partition_size)) return false;
          }
        }
        if (!one_class) group_classes += vectors.size() * in_group;
      }
    }
    return true;
  }

  // Appends the classes of the first `in_group` partitions of a group of
  // `classwords` that one partition word gives: the remainders of repeated
  // division fill the partitions from the last to the first.
  void keep_classes(std::uint32_t word, std::uint32_t classifications, std::size_t classwords, std::size_t in_group) {
    // After 32 divisions by 2 or more every quotient is 0.
    for (std::size_t skipped = std::min<std::size_t>(classwords - in_group, 32); skipped > 0; --skipped) {
      word /= classifications;
    }
    auto& classes = scratch_.classes;
    classes.resize(classes.size() + in_group);
    for (std::size_t k = in_group; k > 0; --k) {
      classes[classes.size() - in_group + k - 1] = word % classifications;
      word /= classifications;
    }
  }

  bool walk_partition(std::uint8_t book_number, std::uint32_t partition_size) {
    const CodebookConfiguration& book = checked_at(setup_.codebooks, book_number);
    // A book without a vector lookup yields plain numbers only and cannot supply residue values.
    if (book.lookup_type == VectorLookupType::kNoLookup) return fail(E::ScalarCodebookUsedInVectorContext{book_number});
    if (book.dimensions == 0 || partition_size % book.dimensions != 0) {
      return fail(E::InvalidCodebookDimension{book_number, book.dimensions, partition_size});
    }
    std::uint32_t value = 0;
    // Each entry covers `dimensions` values, so a partition of 32 with a 4-dimensional book takes
    // 8 entries. The entry numbers are not needed here, as entry() has already counted or
    // rewritten them.
    for (std::uint32_t i = partition_size / book.dimensions; i > 0; --i) {
      if (!entry(book_number, value)) return false;
    }
    return true;
  }

  template <typename T>
  static const T& checked_at(const std::vector<T>& list, std::size_t index) {
    if (index >= list.size()) marrowkit::internal_error("Audio packet walk met an index the setup did not check");
    return list[index];
  }

  // The packet ended inside a floor or residue: decoders stop at the first
  // field that the remaining bits do not hold. The padding of the last byte
  // must not hold that field either: for a raw field it is shorter than the
  // field; for an entry it is the start of a codeword longer than it.
  void pad_to_fail_like_input() {
    // Bits left in the last byte: 13 written bits leave 3. The outer remainder turns 8 into 0 when
    // the output already ends on a byte boundary.
    const auto padding = static_cast<unsigned>((8 - writer_->bits_written() % 8) % 8);
    if (padding == 0) return;
    if (!end_.entry) {
      // A field of 8 bits can never fit into the at most 7 padding bits, while a 1-bit flag fits
      // into any padding.
      if (padding >= end_.width) note_unmatched_padding();
      return;
    }
    const CodewordTable& table = (*tables_)[end_.book];
    // If even the longest codeword fits into the padding, then every codeword does, and no choice
    // of bits could make the decoder run out.
    const auto longest = std::max_element(table.begin(), table.end(),
                                          [](const Codeword& a, const Codeword& b) { return a.length < b.length; });
    if (longest == table.end() || longest->length <= padding) {
      note_unmatched_padding();
      return;
    }
    // In a prefix code the start of a codeword contains no complete codeword, so a decoder is
    // still inside the tree when the data ends. With a longest codeword of 5 bits and 3 bits of
    // padding, it lacks 2.
    writer_->write(longest->bits, padding);
  }

  void note_unmatched_padding() {
    // The packet is kept all the same; the flag passes the finding on to the caller.
    scratch_.padding_holds_field = true;
    log(Level::kDebug, kAudioPacketCommonTarget, [] {
      return std::string("The padding of a packet that ends early can hold a whole field; decoders may read it");
    });
  }

  std::span<const std::uint8_t> packet_;
  BitReader reader_;
  const VorbisIdentification& identification_;
  CodecSetup& setup_;
  AudioPacketScratch& scratch_;
  const std::vector<CodewordTable>* tables_;
  std::vector<std::uint8_t>* out_;
  // Empty in the analysis pass. The rewriting pass creates it in the constructor body, after `out`
  // has been cleared.
  std::optional<BitWriter> writer_;
  bool trace_;
  bool trace_entries_;
  EndOfPacket end_;
  std::optional<VorbisOptimizerError> error_;
};

}  // namespace

// `setup` is not const because the use counts are stored in its codebooks.
std::expected<AudioPacketVerdict, VorbisOptimizerError> analyze_audio_packet(std::span<const std::uint8_t> packet,
                                                                             const VorbisIdentification& identification,
                                                                             CodecSetup& setup,
                                                                             AudioPacketScratch& scratch) {
  log(Level::kTrace, kAudioPacketAnalyzeTarget, [] { return std::string("Analyzing Vorbis audio packet"); });
  return Walk<false>(packet, identification, setup, scratch, nullptr, nullptr).run();
}

// Reads go through the same counting code as in the analysis, so a codebook that still has
// `frequencies_pending` set would count these entries a second time.
std::expected<AudioPacketVerdict, VorbisOptimizerError> rewrite_audio_packet(std::span<const std::uint8_t> packet,
                                                                             const VorbisIdentification& identification,
                                                                             OptimizedCodecSetup& setup,
                                                                             AudioPacketScratch& scratch,
                                                                             std::vector<std::uint8_t>& out) {
  log(Level::kTrace, kAudioPacketRewriteTarget, [] { return std::string("Optimizing Vorbis audio packet"); });
  return Walk<true>(packet, identification, setup.setup, scratch, &setup.codeword_tables, &out).run();
}

}  // namespace sablewren

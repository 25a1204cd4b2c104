/*
 * Exercises the Vorbis setup header code from single codewords and packed floats up to whole
 * packets. SetupBuilder supplies a default header whose sections a test replaces through fields or
 * BitWriter lambdas; the built packet goes through parse_setup_header, and either the error text
 * or the parsed fields are compared. The rewrite tests then fill in entry_frequencies by hand,
 * pass the setup to rewrite_setup_header and compare the output bits and codeword tables. Sections
 * written by hand must follow the bit layout exactly, since one wrong width shifts what comes
 * after it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "vorbis_optimizer/src/bitstream/bit_reader.h"
#include "vorbis_optimizer/src/vorbis/codebook.h"
#include "vorbis_optimizer/src/vorbis/float32.h"
#include "vorbis_optimizer/src/vorbis/huffman_tree.h"
#include "vorbis_optimizer/src/vorbis/setup_header_parse.h"
#include "vorbis_optimizer/src/vorbis/setup_header_rewrite.h"
#include "vorbis_optimizer/tests/setup_builder.h"

namespace sablewren {
namespace {

using E = VorbisOptimizerError;
using testing::CodebookFields;
using testing::SetupBuilder;

// Used by the coupling case, where a single channel makes the channel numbers zero bits wide.
const VorbisIdentification kMono = testing::identification(1);
const VorbisIdentification kStereo = testing::identification(2);

// Folds success into the string "parsed", so one string comparison covers both outcomes and a
// mismatch prints the actual error.
std::string parse_error(const std::vector<std::uint8_t>& packet, const VorbisIdentification& id = kStereo) {
  const auto setup = parse_setup_header(packet, id);
  return setup ? "parsed" : setup.error().text();
}

// The entry that `bits` (one per element) decode to with the codebook.
std::string decode(VorbisCodebook& codebook, const std::vector<std::uint32_t>& bits) {
  // Bits go in one at a time in the order the reader takes them, so {1, 0} means first 1, then 0.
  // An empty list gives a reader with nothing to read, which tests the end of packet path.
  const auto data = testing::bits([&](BitWriter& w) {
    for (const auto bit : bits) w.write(bit, 1);
  });
  BitReader reader(data);
  const auto entry = decode_codebook_entry(codebook, reader, false);
  return entry ? std::to_string(*entry) : entry.error().text();
}

TEST(HuffmanTree, CanonicalCodewordsAndOverspecification) {
  HuffmanTree tree;
  // An insert takes the lowest free codeword of the wanted length. 00 takes the first place of
  // depth 2, so length 1 can't have 0 any more and gets 1; the two entries of length 3 then share
  // the branch 01.
  EXPECT_EQ(tree.insert(2, 0), 0b00u);
  EXPECT_EQ(tree.insert(1, 1), 0b1u);
  EXPECT_EQ(tree.insert(3, 2), 0b010u);
  EXPECT_EQ(tree.insert(3, 3), 0b011u);
  // The tree is full here: 1/4 + 1/2 + 1/8 + 1/8 = 1.
  EXPECT_EQ(tree.insert(1, 4), std::nullopt);
  // Lengths [3, 0, 1, 1, 2]: after 000 and 1 no place of depth 1 is left.
  HuffmanTree other;
  EXPECT_EQ(other.insert(3, 0), 0b000u);
  EXPECT_EQ(other.insert(1, 2), 0b1u);
  EXPECT_EQ(other.insert(1, 3), std::nullopt);
  // A refused insert must leave the tree as it was: 01 is still free after the failed length 1 and
  // is handed out now.
  EXPECT_EQ(other.insert(2, 4), 0b01u);
  HuffmanTree deep;
  EXPECT_EQ(deep.insert(32, 0), 0u);
  EXPECT_EQ(deep.insert(32, 1), 1u);
  // Nearly the whole tree is still free, so it is the depth limit of 32 that refuses this length,
  // not a lack of room.
  EXPECT_EQ(deep.insert(33, 2), std::nullopt);
}

TEST(Float32, UnpackAndPack) {
  // The value is mantissa * 2^(exponent - 788), with the mantissa in the low 21 bits, the exponent
  // in the next 10 and the sign on top. So exponent 788 and mantissa 1 give 1.0, and below 790 and
  // 3 with the sign bit give -(3 * 4) = -12.0.
  EXPECT_EQ(float32_unpack(788u << 21 | 1), 1.0);
  EXPECT_EQ(float32_pack(1.0), 768u << 21 | (1u << 20));  // Normalized: mantissa 2^20, exponent 768.
  EXPECT_EQ(float32_unpack(0x8000'0000u | 790u << 21 | 3), -12.0);
  // These patterns have mantissa bit 20 set, so they are already normalized and must survive the
  // round trip bit for bit. They include the largest exponent, 1023, and the smallest, 0.
  for (const std::uint32_t packed : {0x6010'0000u, 0xE0F0'1234u, 0x7FFF'FFFFu, 0x0010'0000u}) {
    EXPECT_EQ(float32_pack(float32_unpack(packed)), packed) << packed;
  }
  // Zero has no set bit to move up to bit 20. The expected pattern is exponent 0 with mantissa
  // 2^20, the smallest normalized magnitude, which unpacks to 2^-768 and not to zero.
  EXPECT_EQ(float32_pack(0.0), 1u << 20);
}

TEST(SetupHeader, CommonChecks) {
  EXPECT_EQ(parse_error({5, 'v', 'o', 'r', 'b', 'i'}), "Too small Vorbis I packet of 6 bytes");
  // Type byte and signature are complete here, but a packet with nothing after them still counts
  // as too small. The cases below add one byte to get past that check.
  EXPECT_EQ(parse_error({5, 'v', 'o', 'r', 'b', 'i', 's'}), "Too small Vorbis I packet of 7 bytes");
  EXPECT_EQ(parse_error({3, 'v', 'o', 'r', 'b', 'i', 's', 0}),
            "Unexpected Vorbis I packet type: got comment header packet, expected setup header packet");
  // Vorbis header packets have the types 1, 3 and 5, so 4 names no header at all and gets another
  // message than a valid but unexpected type.
  EXPECT_EQ(parse_error({4, 'v', 'o', 'r', 'b', 'i', 's', 0}), "Invalid Vorbis I packet type: 4");
  EXPECT_EQ(parse_error({5, 'v', 'o', 'r', 'b', 'i', 'x', 0}),
            "Invalid Vorbis I packet signature, sync or framing pattern");
}

TEST(SetupHeader, ParsesTheModelAndTheRewriteReadsBackTheSame) {
  SetupBuilder builder;
  // Both length lists fill their trees: 1/2 + 1/4 + 1/8 + 1/8 and 1/4 + 1/4 + 1/2. The second has
  // an unused entry, 1. The last value of the first codebook is its sync pattern, which the parser
  // has to accept here.
  builder.codebooks = {CodebookFields{1, {1, 2, 3, 3}, 1, 0x123456}, CodebookFields{2, {2, 0, 2, 1}, 1}};
  builder.time_domain = [](BitWriter& w) {
    // Counts in these 6-bit fields are stored less one, so 1 announces the two values that follow.
    w.write(1, 6);
    w.write(7, 16);
    w.write(9, 16);
  };
  builder.modes = [](BitWriter& w) {
    w.write(1, 6);
    for (const bool blockflag : {false, true}) {
      w.write(blockflag, 1);
      w.write(0xABCD, 16);  // Window and transform types are not checked.
      w.write(0x1234, 16);
      w.write(0, 8);
    }
  };
  const auto packet = builder.build();
  auto setup = parse_setup_header(packet, kStereo);
  ASSERT_TRUE(setup.has_value()) << setup.error().text();
  ASSERT_EQ(setup->codebooks.size(), 2u);
  EXPECT_EQ(setup->codebooks[1].dimensions, 2);
  EXPECT_EQ(setup->codebooks[1].entries, 4u);
  EXPECT_EQ(setup->codebooks[1].multiplicands.size(), 2u);  // lookup1_values(4, 2).
  EXPECT_EQ(setup->codebooks[1].minimum_value, 1.0);
  ASSERT_EQ(setup->modes.size(), 2u);
  EXPECT_TRUE(setup->modes[1].blockflag);
  // One submap number per channel: both channels of the stereo stream use submap 0.
  EXPECT_EQ(setup->mappings[0].mux, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(setup->residues[0].books[0][0], 0);

  // Frequencies set by hand in place of counted ones. 8, 4, 2, 1 give the lengths 1, 2, 3, 3 again
  // (1 + 2 = 3, 3 + 4 = 7, 7 + 8 = 15), so codebook 0 keeps its lengths. In codebook 1 the two
  // used entries get one bit each, and entry 3 loses its codeword.
  setup->codebooks[0].codebook.entry_frequencies = {8, 4, 2, 1};
  setup->codebooks[1].codebook.entry_frequencies = {1, 0, 1, 0};
  std::vector<std::uint8_t> rewritten;
  // The setup is moved from, so nothing below may read it; the checks use the rewritten bytes and
  // the returned tables.
  const auto optimized = rewrite_setup_header(std::move(*setup), rewritten);
  // The nonstandard sync pattern and time domain values, and the window
  // and transform types, come out as the Vorbis I format has them.
  SetupBuilder expected = builder;
  expected.codebooks = {CodebookFields{1, {1, 2, 3, 3}, 1}, CodebookFields{2, {1, 0, 1, 0}, 1}};
  expected.time_domain = SetupBuilder{}.time_domain;
  expected.modes = [](BitWriter& w) {
    w.write(1, 6);
    for (const bool blockflag : {false, true}) {
      w.write(blockflag, 1);
      w.write(0, 16);
      w.write(0, 16);
      w.write(0, 8);
    }
  };
  EXPECT_EQ(rewritten, expected.build());
  // Each element is a codeword and its length, indexed by entry. Entry 0 has the bit 0, entry 2
  // the bit 1, and the unused entries stay empty, so decoding a 1 below must give 2.
  EXPECT_EQ(optimized.codeword_tables[1], (CodewordTable{{0, 1}, {}, {1, 1}, {}}));
  // The codebooks of the rewritten header decode with the new codewords.
  auto reparsed = parse_setup_header(rewritten, kStereo);
  ASSERT_TRUE(reparsed.has_value());
  EXPECT_EQ(decode(reparsed->codebooks[1].codebook, {1}), "2");
}

TEST(SetupHeader, CodebookLengthForms) {
  // One entry of length 1: either bit decodes it.
  SetupBuilder single;
  single.codebooks = {CodebookFields{1, {1}, 0}, CodebookFields{1, {1, 1}, 1}};
  auto setup = parse_setup_header(single.build(), kStereo);
  ASSERT_TRUE(setup.has_value()) << setup.error().text();
  EXPECT_EQ(decode(setup->codebooks[0].codebook, {0}), "0");
  EXPECT_EQ(decode(setup->codebooks[0].codebook, {1}), "0");
  // One used entry of length 1 among several: only bit 0 decodes.
  SetupBuilder sparse;
  sparse.codebooks = {CodebookFields{1, {0, 1, 0}, 0}, CodebookFields{1, {1, 1}, 1}};
  setup = parse_setup_header(sparse.build(), kStereo);
  ASSERT_TRUE(setup.has_value());
  EXPECT_EQ(decode(setup->codebooks[0].codebook, {0}), "1");
  // Entry 1 has the codeword 0, so a 1 leads into a branch without entries. That must be reported
  // at decoding, since the header itself parses.
  EXPECT_EQ(decode(setup->codebooks[0].codebook, {1}),
            "Codebook 0 entry decode error: An attempt to use an underspecified region of the codebook Huffman tree "
            "was made");
  // Without any bits the error has to be the end of the packet, and the message carries the number
  // of the codebook, here 1.
  EXPECT_EQ(decode(setup->codebooks[1].codebook, {}),
            "Codebook 1 entry decode error: end of packet while decoding entry");
  // [1, 2] leaves a branch empty and parses; [1, 1, 1] overspecifies.
  sparse.codebooks[0].lengths = {1, 2};
  EXPECT_EQ(parse_error(sparse.build()), "parsed");
  // Three codewords of one bit would need 3/2 of the code space. Codebook 0 still has the lengths
  // {1, 2} from above, so the error must name codebook 1.
  sparse.codebooks[1].lengths = {1, 1, 1};
  EXPECT_EQ(parse_error(sparse.build()),
            "Codebook error: Codebook 1 is invalid: The codeword lengths list described an overspecified Huffman tree");
}

// An ordered codebook: its first length, then a count of ilog(left) bits per
// length.
std::vector<std::uint8_t> ordered_codebook_setup(std::uint32_t entries, std::uint32_t first_length,
                                                 const std::vector<std::uint32_t>& counts) {
  // The builder serves just for its default time domain section; the codebook is written by hand.
  // The packet stops after that section, so lengths that pass show up as a "Too small" error from
  // the missing floors, not as a successful parse.
  SetupBuilder builder;
  builder.codebooks.clear();
  // The last byte is the codebook count less one: a single codebook.
  std::vector<std::uint8_t> packet = {5, 'v', 'o', 'r', 'b', 'i', 's', 0};
  BitWriter w(packet);
  w.write(0x564342, 24);
  w.write(1, 16);
  w.write(entries, 24);
  w.write(1, 1);
  // Lengths are stored less one, so 5 bits cover 1 to 32.
  w.write(first_length - 1, 5);
  std::uint32_t covered = 0;
  for (const auto count : counts) {
    // The width shrinks with the entries still uncovered: with 4 entries the first count takes
    // ilog(4) = 3 bits, and after a count of 2 the next takes ilog(2) = 2. No count may follow one
    // that overshoots, as the unsigned difference would wrap.
    w.write(count, ilog(entries - covered));
    covered += count;
  }
  w.write(0, 4);
  builder.time_domain(w);
  w.finish();
  return packet;
}

TEST(SetupHeader, OrderedLengths) {
  // Lengths 31 and 32 cover the entries: the next length, 33, is never
  // used. A count of 0 for 32 leaves an entry for 33.
  EXPECT_TRUE(parse_error(ordered_codebook_setup(3, 31, {1, 2})).starts_with("Too small Vorbis I packet of "));
  EXPECT_EQ(parse_error(ordered_codebook_setup(3, 31, {1, 0, 2})), "A codeword length exceeded the 32 bits limit");
  // Two entries of length 2 leave two of the four, but the 2-bit count field can still hold 3. The
  // parser has to compare the count with what is left, because the field width doesn't prevent the
  // overrun.
  EXPECT_EQ(parse_error(ordered_codebook_setup(4, 2, {2, 3})), "Invalid value in setup header");
}

TEST(SetupHeader, LookupValueCounts) {
  // The result is the largest x with x^dimensions <= entries: 3^4 = 81 fits 81 entries, but for 80
  // only 2^4 = 16 does. The exact powers 81 and 125 would expose a root that is rounded down by
  // one.
  EXPECT_EQ(lookup1_values(81, 4), 3u);
  EXPECT_EQ(lookup1_values(80, 4), 2u);
  EXPECT_EQ(lookup1_values(125, 3), 5u);
  EXPECT_EQ(lookup1_values(1, 65535), 1u);
  EXPECT_EQ(lookup1_values(16777215, 1), 16777215u);
  // With 0 dimensions x^0 = 1 fits for any x, so there is no largest one and the maximum of 32
  // bits is expected.
  EXPECT_EQ(lookup1_values(5, 0), 0xFFFF'FFFFu);
  SetupBuilder builder;
  builder.codebooks.push_back(CodebookFields{3, std::vector<std::uint8_t>(125, 7), 1});
  builder.codebooks[1].lengths[0] = 0;  // Sparse, so the 124 others fit a tree of depth 7.
  const auto setup = parse_setup_header(builder.build(), kStereo);
  ASSERT_TRUE(setup.has_value()) << setup.error().text();
  // 5^3 = 125, and the unused entry still counts towards it.
  EXPECT_EQ(setup->codebooks[1].multiplicands.size(), 5u);
}

// One way to damage the default header. The change is applied to a fresh builder, so cases don't
// affect each other, and an error ending in "of " is completed with the packet size when compared.
struct MalformedCase {
  std::string name;
  std::function<void(SetupBuilder&)> change;
  std::string error;
  VorbisIdentification id = kStereo;
};

TEST(SetupHeader, MalformedHeaders) {
  // A lambda may stop at its bad field, since the parse is expected to fail there and not to reach
  // the bits behind it. The fields before it must be valid, or another error would come first.
  const std::vector<MalformedCase> cases = {
      {"floor type 0",
       [](SetupBuilder& b) {
         b.floors = [](BitWriter& w) {
           w.write(0, 6);
           w.write(0, 16);
         };
       },
       "Unsupported floor type: 0"},
      {"reserved lookup type", [](SetupBuilder& b) { b.codebooks[0].lookup_type = 3; },
       "Reserved codebook lookup type: 3"},
      {"masterbook out of range",
       [](SetupBuilder& b) {
         b.floors = [](BitWriter& w) {
           w.write(0, 6);
           w.write(1, 16);
           // The partition count is stored as it is, unlike the 6-bit counts, which are stored
           // less one.
           w.write(1, 5);
           w.write(0, 4);  // Partition 0 of class 0,
           w.write(0, 3);
           w.write(1, 2);  // which has subclasses
           w.write(1, 8);  // and masterbook 1 of one codebook.
         };
       },
       "Invalid codebook number referenced: 1"},
      {"repeated X",
       [](SetupBuilder& b) {
         b.floors = [](BitWriter& w) {
           w.write(0, 6);
           w.write(1, 16);
           w.write(1, 5);
           w.write(0, 4);
           w.write(1, 3);  // Two X values per partition,
           w.write(0, 2);
           w.write(0, 8);
           w.write(0, 2);
           // Makes each X value 4 bits wide.
           w.write(4, 4);
           w.write(0, 4);  // 0 is accepted,
           w.write(0, 4);  // but not twice.
         };
       },
       "The floor 0 setup data has repeated X points"},
      {"66 X values",
       [](SetupBuilder& b) {
         b.floors = [](BitWriter& w) {
           w.write(0, 6);
           w.write(1, 16);
           w.write(9, 5);  // 8 partitions of 8 and one of 2: 66 values.
           for (int i = 0; i < 8; ++i) w.write(0, 4);
           w.write(1, 4);
           w.write(7, 3);
           w.write(0, 2);
           w.write(0, 8);
           w.write(1, 3);
           w.write(0, 2);
           w.write(0, 8);
           w.write(0, 2);
           w.write(7, 4);
           // The 66 values are distinct and fit in 7 bits, so the check for repeated X points
           // can't be what fails.
           for (std::uint32_t x = 1; x <= 66; ++x) w.write(x, 7);
         };
       },
       "The floor 0 setup data has more than 65 X points"},
      {"reserved residue type",
       [](SetupBuilder& b) {
         b.residues = [](BitWriter& w) {
           w.write(0, 6);
           w.write(3, 16);
         };
       },
       "Reserved residue type: 3"},
      {"classbook too small",
       [](SetupBuilder& b) {
         b.residues = [](BitWriter& w) {
           w.write(0, 6);
           w.write(0, 16);
           w.write(0, 24);
           w.write(0, 24);
           w.write(0, 24);
           // Codebook 0 exists, so the number itself is valid. It is refused because 3
           // classifications need at least 3 entries even with one dimension.
           w.write(2, 6);  // 3 classifications, a classbook of 2 entries.
           w.write(0, 8);
         };
       },
       "Invalid codebook number referenced: 0"},
      {"reserved mapping type",
       [](SetupBuilder& b) {
         b.mappings = [](BitWriter& w) {
           w.write(0, 6);
           w.write(1, 16);
         };
       },
       "Reserved mapping type: 1"},
      {"coupling in a mono stream",
       [](SetupBuilder& b) {
         b.mappings = [](BitWriter& w) {
           w.write(0, 6);
           w.write(0, 16);
           w.write(0, 1);
           w.write(1, 1);
           // With one channel the fields are ilog(0) = 0 bits wide, so nothing more is written and
           // both numbers read as 0. A channel can't be coupled with itself.
           w.write(0, 8);  // One step; channel numbers have 0 bits.
         };
       },
       "The channel mapping with magnitude channel 0 and angle channel 0 is invalid for 1 audio channel(s)", kMono},
      {"submap out of range",
       [](SetupBuilder& b) {
         b.mappings = [](BitWriter& w) {
           w.write(0, 6);
           w.write(0, 16);
           w.write(1, 1);
           w.write(1, 4);  // Two submaps,
           w.write(0, 1);
           // Two reserved bits, which stand between the coupling flag and the submap numbers of
           // the channels.
           w.write(0, 2);
           w.write(0, 4);
           w.write(2, 4);  // and submap 2 for the second channel.
         };
       },
       "A channel is multiplexed to submap 2, which must be less than the mapping's submap count of 2"},
      {"floor number",
       [](SetupBuilder& b) {
         b.mappings = [](BitWriter& w) {
           w.write(0, 6);
           w.write(0, 16);
           // The submap flag, the coupling flag and the two reserved bits at once. With a single
           // submap no submap numbers per channel follow.
           w.write(0, 4);
           w.write(0, 8);
           w.write(1, 8);
         };
       },
       "Referenced invalid floor number: 1"},
      {"residue number",
       [](SetupBuilder& b) {
         b.mappings = [](BitWriter& w) {
           w.write(0, 6);
           w.write(0, 16);
           w.write(0, 4);
           w.write(0, 8);
           // Floor 0 exists, so the parse gets as far as the residue number after it.
           w.write(0, 8);
           w.write(1, 8);
         };
       },
       "Referenced invalid residue number: 1"},
      {"mapping number",
       [](SetupBuilder& b) {
         b.modes = [](BitWriter& w) {
           w.write(0, 6);
           w.write(0, 1);
           // Window and transform type together, 16 bits each.
           w.write(0, 32);
           w.write(1, 8);
         };
       },
       "Referenced invalid mapping number: 1"},
      {"ends inside the modes",
       [](SetupBuilder& b) {
         b.modes = [](BitWriter& w) {
           // Announces two modes. A mode takes 1 + 16 + 16 + 8 = 41 bits, written below in two
           // parts.
           w.write(1, 6);
           w.write(0, 20);  // One whole mode of 41 bits, then the end.
           w.write(0, 21);
         };
       },
       "Too small Vorbis I packet of "},
  };
  for (const auto& c : cases) {
    SetupBuilder builder;
    c.change(builder);
    const auto packet = builder.build();
    const std::string error = parse_error(packet, c.id);
    // The size is known only once the packet is built, so the table can't hold the full text.
    if (c.error.ends_with("of ")) {
      EXPECT_EQ(error, c.error + std::to_string(packet.size()) + " bytes") << c.name;
    } else {
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
}

TEST(SetupHeader, ResidueEndBelowBeginIsRaised) {
  SetupBuilder builder;
  // One residue of type 2 that begins at 100 and ends at 50. Its single classification has no
  // books, so the range is the one unusual thing about it, and it must come out empty, from 100 to
  // 100, without an error.
  builder.residues = [](BitWriter& w) {
    w.write(0, 6);
    w.write(2, 16);
    w.write(100, 24);
    w.write(50, 24);
    w.write(0, 24);
    w.write(0, 6);
    w.write(0, 8);
    w.write(0, 3);
    w.write(0, 1);
  };
  const auto setup = parse_setup_header(builder.build(), kStereo);
  ASSERT_TRUE(setup.has_value()) << setup.error().text();
  EXPECT_EQ(setup->residues[0].end, 100u);
}

// A codebook can claim 2^24 entries in a few bytes: the header fails at
// once, without the memory or time such a count would take.
TEST(SetupHeader, HugeEntryCountsFailInBoundedTime) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::uint8_t> packet = {5, 'v', 'o', 'r', 'b', 'i', 's', 0};
  BitWriter w(packet);
  w.write(0x564342, 24);
  w.write(1, 16);
  w.write(0xFF'FFFF, 24);
  w.write(1, 1);  // Ordered: a handful of bits would give every entry a length.
  w.write(0, 5);
  // This count alone gives the length 1 to all entries. The expected error isn't the one for an
  // overspecified tree, which such lengths would cause if a tree were built from them.
  w.write(0xFF'FFFF, 24);
  w.finish();
  EXPECT_EQ(parse_error(packet), "Invalid value in setup header");
  // Two codebooks that are below the bound each but above it together: the
  // first sparse with every entry unused, the second of 11 entries.
  std::vector<std::uint8_t> two = {5, 'v', 'o', 'r', 'b', 'i', 's', 1};
  BitWriter w2(two);
  // Together 2^22 - 10 + 11 = 2^22 + 1 entries, one more than 2^22.
  const std::uint32_t first = (1u << 22) - 10;
  w2.write(0x564342, 24);
  w2.write(1, 16);
  w2.write(first, 24);
  w2.write(0, 1);
  w2.write(1, 1);
  // One zero bit per unused entry, about 512 KiB in total, so the first codebook is really present
  // and can be parsed.
  for (std::uint32_t i = 0; i < first; ++i) w2.write(0, 1);
  w2.write(0, 4);
  w2.write(0x564342, 24);
  w2.write(1, 16);
  w2.write(11, 24);
  // The second codebook ends right after its entry count. An error other than "Too small" shows
  // that the sum is checked before any lengths are read.
  w2.finish();
  EXPECT_EQ(parse_error(two), "Invalid value in setup header");
  // A loose limit that includes building the packets; it is there to catch a runaway count, not to
  // measure speed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(SetupHeaderRewrite, LengthForms) {
  SetupBuilder builder;
  builder.codebooks = {CodebookFields{1, {1}, 0}, CodebookFields{1, {1}, 0}, CodebookFields{1, {3, 3, 3, 3, 2, 2}, 0},
                       CodebookFields{1, {2, 2, 2, 2}, 1}};
  auto setup = parse_setup_header(builder.build(), kStereo);
  ASSERT_TRUE(setup.has_value()) << setup.error().text();
  // The four cases are a single used entry, no used entry, a mix, and equal use of all entries.
  // For codebook 2 the steps are 1 + 1 = 2, 2 + 2 = 4 and 3 + 4 = 7, which gives the lengths 1, 0,
  // 3, 3, 2, 0.
  setup->codebooks[0].codebook.entry_frequencies = {4};
  setup->codebooks[1].codebook.entry_frequencies = {0};
  setup->codebooks[2].codebook.entry_frequencies = {3, 0, 1, 1, 2, 0};
  setup->codebooks[3].codebook.entry_frequencies = {5, 5, 5, 5};
  std::vector<std::uint8_t> packet;
  const auto optimized = rewrite_setup_header(std::move(*setup), packet);
  const auto expected_codebooks = testing::bits([](BitWriter& w) {
    const auto head = [&](std::uint32_t entries) {
      w.write(0x564342, 24);
      w.write(1, 16);
      w.write(entries, 24);
    };
    head(1);
    w.write(1, 1);  // Ordered: length 1, then a one-bit count 1.
    w.write(0, 5);
    w.write(1, 1);
    w.write(0, 4);
    head(1);
    w.write(0, 1);  // Not ordered, sparse, unused.
    w.write(1, 1);
    w.write(0, 1);
    w.write(0, 4);
    head(6);
    w.write(0, 1);
    w.write(1, 1);
    // Unused entries need the sparse form, because a length stored less one can't express 0. A
    // used entry takes 6 bits here and an unused one 1 bit.
    for (const std::uint32_t length : {1u, 0u, 3u, 3u, 2u, 0u}) {
      w.write(length != 0, 1);
      if (length != 0) w.write(length - 1, 5);
    }
    w.write(0, 4);
    head(4);
    w.write(0, 1);  // Not ordered, not sparse.
    w.write(0, 1);
    for (int i = 0; i < 4; ++i) w.write(1, 5);
    w.write(1, 4);
    // Minimum and delta are both 1.0 in the normalized packed form.
    w.write(0x6010'0000, 32);
    w.write(0x6010'0000, 32);
    w.write(0, 4);
    w.write(0, 1);
    w.write(0, 1);
    w.write(0, 1);
  });
  // The 8 bytes are the packet type, the signature and the codebook count; the codebooks start
  // right after them.
  ASSERT_GE(packet.size(), 8 + expected_codebooks.size());
  // Compare the bits of the codebooks (the last byte holds more fields).
  EXPECT_TRUE(std::equal(expected_codebooks.begin(), expected_codebooks.end() - 1, packet.begin() + 8));
  // Codewords are stored reversed: the first bit written is the lowest.
  EXPECT_EQ(optimized.codeword_tables[0], (CodewordTable{{0, 1}}));
  EXPECT_EQ(optimized.codeword_tables[1], (CodewordTable{{}}));
  // Entry 2 has the codeword 100 and so is stored as 0b001, while 101 reads the same both ways.
  EXPECT_EQ(optimized.codeword_tables[2], (CodewordTable{{0b0, 1}, {}, {0b001, 3}, {0b101, 3}, {0b11, 2}, {}}));
  EXPECT_EQ(optimized.codeword_tables[3], (CodewordTable{{0b00, 2}, {0b10, 2}, {0b01, 2}, {0b11, 2}}));
  // The framing bit is the last bit; the packet ends at the next byte.
  BitReader reader(packet);
  const std::size_t last_bit = packet.size() * 8 - 1;
  reader.skip(last_bit);
  EXPECT_EQ(reader.read(1), 0u);  // Padding...
  const auto after = parse_setup_header(packet, kStereo);
  EXPECT_TRUE(after.has_value());
}

}  // namespace
}  // namespace sablewren

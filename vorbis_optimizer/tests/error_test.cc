/*
 * Pins down the wording, order and conversion of the errors that the Vorbis code reports. Raw
 * numbers from a packet are converted to enums, and a number outside the enum comes back inside a
 * small error value, which the larger error types then wrap. Each error has a readable text and a
 * debug form, both compared here letter by letter. Changing a message, a field's place or the
 * order of the variant's alternatives therefore shows up as a failure.
 */
#include "vorbis_optimizer/src/vorbis/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sablewren {
namespace {

using E = VorbisOptimizerError;
using C = CodebookDecodeError;

TEST(PacketType, OnlyTheFourTypesConvert) {
  EXPECT_EQ(packet_type_from_byte(0), PacketType::kAudio);
  EXPECT_EQ(packet_type_from_byte(1), PacketType::kIdentificationHeader);
  EXPECT_EQ(packet_type_from_byte(3), PacketType::kCommentHeader);
  EXPECT_EQ(packet_type_from_byte(5), PacketType::kSetupHeader);
  // The gaps between the valid types and the top of the byte range; the error must carry the very
  // number refused, as the message prints it.
  for (const int value : {2, 4, 6, 255}) {
    const auto byte = static_cast<std::uint8_t>(value);
    EXPECT_EQ(packet_type_from_byte(byte).error(), TryPacketTypeFromInt{byte});
  }
  EXPECT_EQ(vector_lookup_type_from_int(2), VectorLookupType::kExplicitlyPopulated);
  EXPECT_EQ(vector_lookup_type_from_int(3).error(), TryVectorLookupTypeFromInt{3});
  EXPECT_EQ(residue_type_from_int(2), ResidueType::kInterleavedVectors);
  // 65535 does not fit in a byte, so this also shows that the value is not narrowed on its way
  // into the error.
  EXPECT_EQ(residue_type_from_int(65535).error(), TryResidueTypeFromInt{65535});
}

// One row of the table: an error, its expected index in the variant, and its full text.
struct ErrorCase {
  E error;
  std::size_t tag;
  std::string text;
};

TEST(VorbisOptimizerError, TextsAndTags) {
  // Only the custom message appears in the final text, after the "I/O error: " prefix; the kind
  // does not.
  const auto io = marrowkit::IoError::custom(marrowkit::IoErrorKind::kOther, "disk on fire");
  // Several errors are built in a different order from the one they print. UnexpectedPacketType
  // takes the expected type first, but its text starts with the one it got;
  // UnexpectedHeaderPacketLength takes 30 and then 29 and prints "got 29 bytes, expected 30".
  // Swapped arguments would still compile, so these rows use unequal values.
  const std::vector<ErrorCase> cases = {
      {E::InvalidPacketType{{7}}, 0, "Invalid Vorbis I packet type: 7"},
      {E::UnexpectedPacketType{PacketType::kSetupHeader, PacketType::kCommentHeader}, 1,
       "Unexpected Vorbis I packet type: got comment header packet, expected setup header packet"},
      {E::TooSmallPacket{7}, 2, "Too small Vorbis I packet of 7 bytes"},
      {E::InvalidPattern{}, 3, "Invalid Vorbis I packet signature, sync or framing pattern"},
      {E::UnexpectedHeaderPacketLength{PacketType::kIdentificationHeader, 30, 29}, 4,
       "Unexpected Vorbis I identification header packet length: got 29 bytes, expected 30"},
      {E::IncompatibleVorbisVersion{1}, 5, "Vorbis codec version 1 is not supported"},
      {E::InvalidChannelCount{0}, 6, "Invalid number of audio channels: 0"},
      {E::InvalidSamplingFrequency{0}, 7, "Invalid sampling frequency: 0"},
      {E::InvalidBlocksizes{1024, 512}, 8, "Invalid Vorbis I block sizes: 1024, 512"},
      {E::TooBigInteger{}, 9, "Too big value for this platform: out of range integral type conversion attempted"},
      {E::InvalidSetupValue{}, 10, "Invalid value in setup header"},
      {E::TooBigCodewordLength{}, 11, "A codeword length exceeded the 32 bits limit"},
      {E::ReservedLookupType{{3}}, 12, "Reserved codebook lookup type: 3"},
      {E::InvalidCodebookDimension{4, 3, 32}, 13,
       "Codebook 4 has a vector dimension of 3 (expected greater than zero and multiple of 32)"},
      {E::UnsupportedFloorType{0}, 14, "Unsupported floor type: 0"},
      {E::InvalidCodebookNumber{200}, 15, "Invalid codebook number referenced: 200"},
      {E::RepeatedFloor1Point{2}, 16, "The floor 2 setup data has repeated X points"},
      {E::TooManyFloor1Points{2}, 17, "The floor 2 setup data has more than 65 X points"},
      {E::ReservedResidueType{{3}}, 18, "Reserved residue type: 3"},
      {E::ReservedMappingType{1}, 19, "Reserved mapping type: 1"},
      {E::InvalidChannelMapping{0, 0, 1}, 20,
       "The channel mapping with magnitude channel 0 and angle channel 0 is invalid for 1 audio channel(s)"},
      {E::InvalidChannelMultiplexing{3, 2}, 21,
       "A channel is multiplexed to submap 3, which must be less than the mapping's submap count of 2"},
      {E::InvalidFloorNumber{1}, 22, "Referenced invalid floor number: 1"},
      {E::InvalidResidueNumber{1}, 23, "Referenced invalid residue number: 1"},
      {E::InvalidMappingNumber{1}, 24, "Referenced invalid mapping number: 1"},
      {E::ScalarCodebookUsedInVectorContext{5}, 25,
       "Codebook 5 is not suitable for vector lookup, but an audio packet tried to do so"},
      {E::InvalidVectorQuantizationClassbook{9}, 26,
       "An audio packet referred to the VQ classbook 9, which was not defined"},
      {E::InvalidModeNumber{3}, 27, "An audio packet is encoded with mode 3, which was not defined"},
      {E::CodebookError{C::InvalidCodebookCodewords{3, {}}}, 28,
       "Codebook error: Codebook 3 is invalid: The codeword lengths list described an overspecified Huffman tree"},
      {E::Io{io}, 29, "I/O error: disk on fire"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.text(), c.text);
    // The tags run from 0 to 29 without gaps, so an alternative inserted in the middle shifts all
    // later ones and fails here. A new one at the end leaves these rows as they are.
    EXPECT_EQ(c.error.value().index(), c.tag) << c.text;
  }
}

TEST(VorbisOptimizerError, CodebookErrorTexts) {
  // These texts stand without the "Codebook error: " prefix, which VorbisOptimizerError adds when
  // it wraps a codebook error. The I/O text names no codebook, unlike the other two.
  EXPECT_EQ(C(C::CodebookTreeWalkError{2, {}}).text(),
            "Codebook 2 entry decode error: An attempt to use an underspecified region of the codebook Huffman tree "
            "was made");
  EXPECT_EQ(C(C::EofWhileDecodingEntry{2}).text(), "Codebook 2 entry decode error: end of packet while decoding entry");
  EXPECT_EQ(C(C::IoError{marrowkit::IoError::custom(marrowkit::IoErrorKind::kOther, "x")}).text(),
            "I/O error decoding codebook entry: x");
}

TEST(VorbisOptimizerError, DebugForms) {
  // The debug form follows the shape of the error: a bare name without fields, parentheses around
  // a single unnamed value, and braces with field names otherwise. Wrapped errors are printed in
  // full inside the outer one, as with TryPacketTypeFromInt(7) here.
  EXPECT_EQ(E(E::InvalidPacketType{{7}}).debug_text(), "InvalidPacketType(TryPacketTypeFromInt(7))");
  EXPECT_EQ(E(E::InvalidPattern{}).debug_text(), "InvalidPattern");
  EXPECT_EQ(E(E::TooSmallPacket{12}).debug_text(), "TooSmallPacket(12)");
  EXPECT_EQ(E(E::UnexpectedPacketType{PacketType::kAudio, PacketType::kIdentificationHeader}).debug_text(),
            "UnexpectedPacketType { expected_type: Audio, actual_type: IdentificationHeader }");
  EXPECT_EQ(E(E::CodebookError{C::InvalidCodebookCodewords{3, {}}}).debug_text(),
            "CodebookError(InvalidCodebookCodewords { codebook_number: 3, __error: OverspecifiedTree })");
}

TEST(VorbisOptimizerError, ReadFailuresNameTheWholePacket) {
  // The size printed is the one passed in, not the position where reading stopped. A read that is
  // too wide says nothing about the packet's size, so it becomes an I/O error instead.
  EXPECT_EQ(packet_read_error(BitReadError::kEndOfData, 123).text(), "Too small Vorbis I packet of 123 bytes");
  EXPECT_TRUE(packet_read_error(BitReadError::kTooWide, 123).is<E::Io>());
}

}  // namespace
}  // namespace sablewren

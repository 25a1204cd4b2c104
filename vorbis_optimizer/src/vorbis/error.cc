/*
 * Turns each error value into its one-line user text or its debug form, and a failed bit read into
 * an error value. Both classes work the same way: std::visit hands the alternative held in value_
 * to the lambda of an Overloaded set that takes its type, and that lambda builds the string from
 * the alternative's fields. When a VorbisOptimizerError wraps a codebook or I/O error, its lambda
 * puts a prefix or a wrapper name around the string made from the inner error. Formatting leaves
 * the error unchanged and caches nothing.
 */
#include "vorbis_optimizer/src/vorbis/error.h"

#include "src/util/overloaded.h"

namespace sablewren {
namespace {

using marrowkit::Overloaded;
using E = VorbisOptimizerError;

// Widens to 64 bits first, so one function serves the uint8_t, uint16_t, uint32_t and std::size_t
// fields, and a uint8_t of 65 prints as 65, not as the letter A.
std::string num(std::uint64_t value) {
  return std::to_string(value);
}

// The debug forms show an I/O error as its user text between double quotes. The quotes come from
// here, the variant name and parentheses from the caller.
std::string io_debug_text(const marrowkit::IoError& error) {
  return "\"" + error.text() + "\"";
}

}  // namespace

// The set needs one lambda per alternative of Value: a new alternative without one stops the
// build, here and in debug_text(). Inside this class IoError means the nested struct, so its
// e.error is the marrowkit::IoError whose text is appended.
std::string CodebookDecodeError::text() const {
  return std::visit(
      Overloaded{
          [](const InvalidCodebookCodewords& e) {
            // The reason is fixed text because OverspecifiedTree has no fields; the codebook
            // number is the one detail that varies.
            return "Codebook " + num(e.codebook_number) +
                   " is invalid: The codeword lengths list described an overspecified Huffman tree";
          },
          [](const CodebookTreeWalkError& e) {
            // As above, UnderspecifiedTree carries no data, so the whole reason is spelled out
            // here.
            return "Codebook " + num(e.codebook_number) +
                   " entry decode error: An attempt to use an underspecified region of the codebook Huffman tree "
                   "was made";
          },
          [](const EofWhileDecodingEntry& e) {
            // The data ran out in the middle of a codeword. This is kept apart from
            // CodebookTreeWalkError, where the bits were there but led to no entry.
            return "Codebook " + num(e.codebook_number) + " entry decode error: end of packet while decoding entry";
          },
          [](const IoError& e) { return "I/O error decoding codebook entry: " + e.error.text(); },
      },
      value_);
}

std::string CodebookDecodeError::debug_text() const {
  return std::visit(Overloaded{
                        [](const InvalidCodebookCodewords& e) {
                          // The name of the empty inner struct is written out by hand, so renaming
                          // OverspecifiedTree does not change this string.
                          return "InvalidCodebookCodewords { codebook_number: " + num(e.codebook_number) +
                                 ", __error: OverspecifiedTree }";
                        },
                        [](const CodebookTreeWalkError& e) {
                          return "CodebookTreeWalkError { codebook_number: " + num(e.codebook_number) +
                                 ", __error: UnderspecifiedTree }";
                        },
                        [](const EofWhileDecodingEntry& e) {
                          return "EofWhileDecodingEntry { codebook_number: " + num(e.codebook_number) + " }";
                        },
                        [](const IoError& e) { return "IoError(" + io_debug_text(e.error) + ")"; },
                    },
                    value_);
}

// Every lambda must return the same type, as std::visit requires. Those that join strings yield
// std::string by themselves; those that return a bare literal declare it. A wrapped codebook error
// reads as a chain, such as "Codebook error: Codebook 5 entry decode error: end of packet while
// decoding entry".
std::string VorbisOptimizerError::text() const {
  return std::visit(
      Overloaded{
          [](const E::InvalidPacketType& e) { return "Invalid Vorbis I packet type: " + num(e.error.value); },
          [](const E::UnexpectedPacketType& e) {
            // The user text names the actual type first, while the struct and the debug form put
            // the expected type first. Both fields have the same type, so swapping them would
            // still compile.
            return "Unexpected Vorbis I packet type: got " + packet_type_text(e.actual_type) + ", expected " +
                   packet_type_text(e.expected_type);
          },
          [](const E::TooSmallPacket& e) { return "Too small Vorbis I packet of " + num(e.length) + " bytes"; },
          [](const E::InvalidPattern&) -> std::string {
            // Without the declared return type this lambda would yield const char* and the visit
            // would not compile.
            return "Invalid Vorbis I packet signature, sync or framing pattern";
          },
          [](const E::UnexpectedHeaderPacketLength& e) {
            // The lengths follow the same got-then-expected order as the packet types above, the
            // reverse of the struct's order.
            return "Unexpected Vorbis I " + packet_type_text(e.header_type) + " length: got " + num(e.actual_length) +
                   " bytes, expected " + num(e.expected_length);
          },
          [](const E::IncompatibleVorbisVersion& e) {
            return "Vorbis codec version " + num(e.version) + " is not supported";
          },
          [](const E::InvalidChannelCount& e) { return "Invalid number of audio channels: " + num(e.count); },
          [](const E::InvalidSamplingFrequency& e) { return "Invalid sampling frequency: " + num(e.frequency); },
          [](const E::InvalidBlocksizes& e) {
            // Prints the sizes in samples, not the exponents the packet stores: a short size of
            // 4096 with a long size of 256 gives "4096, 256".
            return "Invalid Vorbis I block sizes: " + num(e.first) + ", " + num(e.second);
          },
          [](const E::TooBigInteger&) -> std::string {
            // The alternative has no fields, so the message can't tell which value was too big.
            return "Too big value for this platform: out of range integral type conversion attempted";
          },
          [](const E::InvalidSetupValue&) -> std::string { return "Invalid value in setup header"; },
          [](const E::TooBigCodewordLength&) -> std::string { return "A codeword length exceeded the 32 bits limit"; },
          [](const E::ReservedLookupType& e) { return "Reserved codebook lookup type: " + num(e.error.value); },
          [](const E::InvalidCodebookDimension& e) {
            // The last field is the divisor the dimension count had to meet. Codebook 3 with 0
            // dimensions and a divisor of 1 reads "Codebook 3 has a vector dimension of 0
            // (expected greater than zero and multiple of 1)".
            return "Codebook " + num(e.codebook) + " has a vector dimension of " + num(e.dimensions) +
                   " (expected greater than zero and multiple of " + num(e.expected_dimensions_multiple_of) + ")";
          },
          [](const E::UnsupportedFloorType& e) { return "Unsupported floor type: " + num(e.floor_type); },
          [](const E::InvalidCodebookNumber& e) { return "Invalid codebook number referenced: " + num(e.number); },
          [](const E::RepeatedFloor1Point& e) {
            return "The floor " + num(e.floor) + " setup data has repeated X points";
          },
          [](const E::TooManyFloor1Points& e) {
            // The error carries the floor number alone; the limit of 65 is part of the text and
            // must agree with the check that raises the error.
            return "The floor " + num(e.floor) + " setup data has more than 65 X points";
          },
          [](const E::ReservedResidueType& e) { return "Reserved residue type: " + num(e.error.value); },
          [](const E::ReservedMappingType& e) { return "Reserved mapping type: " + num(e.mapping_type); },
          [](const E::InvalidChannelMapping& e) {
            // Shows both channels of the coupling step with the channel count, because the pair
            // can be judged only against that count.
            return "The channel mapping with magnitude channel " + num(e.magnitude_channel) + " and angle channel " +
                   num(e.angle_channel) + " is invalid for " + num(e.audio_channels) + " audio channel(s)";
          },
          [](const E::InvalidChannelMultiplexing& e) {
            // Submaps are numbered from 0, so a mapping with a count of 2 accepts submaps 0 and 1,
            // and a channel sent to submap 2 is reported here.
            return "A channel is multiplexed to submap " + num(e.mux_submap) +
                   ", which must be less than the mapping's submap count of " + num(e.mapping_submap_count);
          },
          [](const E::InvalidFloorNumber& e) { return "Referenced invalid floor number: " + num(e.number); },
          [](const E::InvalidResidueNumber& e) { return "Referenced invalid residue number: " + num(e.number); },
          [](const E::InvalidMappingNumber& e) { return "Referenced invalid mapping number: " + num(e.number); },
          [](const E::ScalarCodebookUsedInVectorContext& e) {
            return "Codebook " + num(e.codebook) +
                   " is not suitable for vector lookup, but an audio packet tried to do so";
          },
          [](const E::InvalidVectorQuantizationClassbook& e) {
            return "An audio packet referred to the VQ classbook " + num(e.classbook) + ", which was not defined";
          },
          [](const E::InvalidModeNumber& e) {
            return "An audio packet is encoded with mode " + num(e.number) + ", which was not defined";
          },
          [](const E::CodebookError& e) { return "Codebook error: " + e.error.text(); },
          [](const E::Io& e) { return "I/O error: " + e.error.text(); },
      },
      value_);
}

// Follows the layout described in the header: named fields go in braces in the order the struct
// declares them, and a single unnamed value goes in parentheses. The names are string literals, so
// renaming a struct or field leaves the output as it was. A wrapped codebook error nests its own
// debug form, as in "CodebookError(EofWhileDecodingEntry { codebook_number: 5 })".
std::string VorbisOptimizerError::debug_text() const {
  return std::visit(
      Overloaded{
          [](const E::InvalidPacketType& e) {
            // The inner error is a type of its own, so its name forms a second level: a type value
            // of 9 gives "InvalidPacketType(TryPacketTypeFromInt(9))".
            return "InvalidPacketType(TryPacketTypeFromInt(" + num(e.error.value) + "))";
          },
          [](const E::UnexpectedPacketType& e) {
            // Uses packet_type_debug_text, where text() uses packet_type_text, and keeps the
            // struct's order with the expected type first.
            return "UnexpectedPacketType { expected_type: " + packet_type_debug_text(e.expected_type) +
                   ", actual_type: " + packet_type_debug_text(e.actual_type) + " }";
          },
          [](const E::TooSmallPacket& e) { return "TooSmallPacket(" + num(e.length) + ")"; },
          [](const E::InvalidPattern&) -> std::string { return "InvalidPattern"; },
          [](const E::UnexpectedHeaderPacketLength& e) {
            return "UnexpectedHeaderPacketLength { header_type: " + packet_type_debug_text(e.header_type) +
                   ", expected_length: " + num(e.expected_length) + ", actual_length: " + num(e.actual_length) + " }";
          },
          [](const E::IncompatibleVorbisVersion& e) { return "IncompatibleVorbisVersion(" + num(e.version) + ")"; },
          [](const E::InvalidChannelCount& e) { return "InvalidChannelCount(" + num(e.count) + ")"; },
          [](const E::InvalidSamplingFrequency& e) { return "InvalidSamplingFrequency(" + num(e.frequency) + ")"; },
          [](const E::InvalidBlocksizes& e) {
            return "InvalidBlocksizes(" + num(e.first) + ", " + num(e.second) + ")";
          },
          [](const E::TooBigInteger&) -> std::string { return "TooBigInteger(TryFromIntError(()))"; },
          [](const E::InvalidSetupValue&) -> std::string { return "InvalidSetupValue"; },
          [](const E::TooBigCodewordLength&) -> std::string { return "TooBigCodewordLength"; },
          [](const E::ReservedLookupType& e) {
            // Nested like InvalidPacketType, since the rejected number sits inside a conversion
            // error and not directly in the alternative.
            return "ReservedLookupType(TryVectorLookupTypeFromInt(" + num(e.error.value) + "))";
          },
          [](const E::InvalidCodebookDimension& e) {
            return "InvalidCodebookDimension { codebook: " + num(e.codebook) + ", dimensions: " + num(e.dimensions) +
                   ", expected_dimensions_multiple_of: " + num(e.expected_dimensions_multiple_of) + " }";
          },
          [](const E::UnsupportedFloorType& e) { return "UnsupportedFloorType(" + num(e.floor_type) + ")"; },
          [](const E::InvalidCodebookNumber& e) { return "InvalidCodebookNumber(" + num(e.number) + ")"; },
          [](const E::RepeatedFloor1Point& e) { return "RepeatedFloor1Point(" + num(e.floor) + ")"; },
          [](const E::TooManyFloor1Points& e) { return "TooManyFloor1Points(" + num(e.floor) + ")"; },
          [](const E::ReservedResidueType& e) {
            return "ReservedResidueType(TryResidueTypeFromInt(" + num(e.error.value) + "))";
          },
          [](const E::ReservedMappingType& e) { return "ReservedMappingType(" + num(e.mapping_type) + ")"; },
          [](const E::InvalidChannelMapping& e) {
            return "InvalidChannelMapping { magnitude_channel: " + num(e.magnitude_channel) +
                   ", angle_channel: " + num(e.angle_channel) + ", audio_channels: " + num(e.audio_channels) + " }";
          },
          [](const E::InvalidChannelMultiplexing& e) {
            return "InvalidChannelMultiplexing { mux_submap: " + num(e.mux_submap) +
                   ", mapping_submap_count: " + num(e.mapping_submap_count) + " }";
          },
          [](const E::InvalidFloorNumber& e) { return "InvalidFloorNumber(" + num(e.number) + ")"; },
          [](const E::InvalidResidueNumber& e) { return "InvalidResidueNumber(" + num(e.number) + ")"; },
          [](const E::InvalidMappingNumber& e) { return "InvalidMappingNumber(" + num(e.number) + ")"; },
          [](const E::ScalarCodebookUsedInVectorContext& e) {
            return "ScalarCodebookUsedInVectorContext(" + num(e.codebook) + ")";
          },
          [](const E::InvalidVectorQuantizationClassbook& e) {
            return "InvalidVectorQuantizationClassbook(" + num(e.classbook) + ")";
          },
          [](const E::InvalidModeNumber& e) { return "InvalidModeNumber(" + num(e.number) + ")"; },
          [](const E::CodebookError& e) { return "CodebookError(" + e.error.debug_text() + ")"; },
          [](const E::Io& e) { return "Io(" + io_debug_text(e.error) + ")"; },
      },
      value_);
}

VorbisOptimizerError packet_read_error(BitReadError error, std::size_t packet_length) {
  if (error == BitReadError::kEndOfData) return E::TooSmallPacket{packet_length};
  return E::Io{to_io_error(error)};
}

}  // namespace sablewren

/*
 * Converts raw header fields to the enumerations of the Vorbis model and turns those enumerations
 * into text. Conversions from raw values return an error holding the rejected value, while the
 * text functions take an enumeration and cannot report failure.
 */
#include "vorbis_optimizer/src/vorbis/types.h"

namespace sablewren {

// Valid values have gaps, so each is matched by itself instead of by range: 3 gives
// kCommentHeader, while 2 or 4 comes back inside the error.
std::expected<PacketType, TryPacketTypeFromInt> packet_type_from_byte(std::uint8_t byte) {
  switch (byte) {
    case 0:
      return PacketType::kAudio;
    case 1:
      return PacketType::kIdentificationHeader;
    case 3:
      return PacketType::kCommentHeader;
    case 5:
      return PacketType::kSetupHeader;
    default:
      return std::unexpected(TryPacketTypeFromInt{byte});
  }
}

// The last enumerator leaves the switch for the final return, so every path returns a string. A
// new enumerator without its own case would also get that text.
std::string packet_type_text(PacketType type) {
  switch (type) {
    case PacketType::kAudio:
      return "audio packet";
    case PacketType::kIdentificationHeader:
      return "identification header packet";
    case PacketType::kCommentHeader:
      return "comment header packet";
    case PacketType::kSetupHeader:
      break;
  }
  return "setup header packet";
}

std::string packet_type_debug_text(PacketType type) {
  switch (type) {
    case PacketType::kAudio:
      return "Audio";
    case PacketType::kIdentificationHeader:
      return "IdentificationHeader";
    case PacketType::kCommentHeader:
      return "CommentHeader";
    case PacketType::kSetupHeader:
      break;
  }
  return "SetupHeader";
}

std::expected<VectorLookupType, TryVectorLookupTypeFromInt> vector_lookup_type_from_int(std::uint8_t value) {
  // The check makes the cast valid, since the enumerators fill 0 to 2 without gaps. A new
  // enumerator needs this bound raised.
  if (value > 2) return std::unexpected(TryVectorLookupTypeFromInt{value});
  return static_cast<VectorLookupType>(value);
}

std::string vector_lookup_type_debug_text(VectorLookupType type) {
  switch (type) {
    case VectorLookupType::kNoLookup:
      return "NoLookup";
    case VectorLookupType::kImplicitlyPopulated:
      return "ImplicitlyPopulated";
    case VectorLookupType::kExplicitlyPopulated:
      break;
  }
  return "ExplicitlyPopulated";
}

std::expected<ResidueType, TryResidueTypeFromInt> residue_type_from_int(std::uint16_t value) {
  // The full 16-bit value is compared before the cast, so 256 is rejected and not truncated to 0.
  if (value > 2) return std::unexpected(TryResidueTypeFromInt{value});
  return static_cast<ResidueType>(value);
}

std::string residue_type_debug_text(ResidueType type) {
  switch (type) {
    case ResidueType::kInterleaved:
      return "Interleaved";
    case ResidueType::kOrdered:
      return "Ordered";
    case ResidueType::kInterleavedVectors:
      break;
  }
  return "InterleavedVectors";
}

}  // namespace sablewren

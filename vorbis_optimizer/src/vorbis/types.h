// The small enumerations that name what the Vorbis stream optimizer reads
// (packet types, codebook lookup types, residue types) with their checked
// conversions from raw fields, and the header values that one optimizer
// step leaves for the next.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_TYPES_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_TYPES_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace sablewren {

// The kind of a Vorbis packet; the value is the packet's first byte.
enum class PacketType : std::uint8_t {
  kAudio = 0,
  kIdentificationHeader = 1,
  kCommentHeader = 3,
  kSetupHeader = 5,
};

// A first byte that is no packet type.
struct TryPacketTypeFromInt {
  std::uint8_t value;
  friend bool operator==(const TryPacketTypeFromInt&, const TryPacketTypeFromInt&) = default;
};

std::expected<PacketType, TryPacketTypeFromInt> packet_type_from_byte(std::uint8_t byte);
// "audio packet", "identification header packet", ...
std::string packet_type_text(PacketType type);
// The variant name: "Audio", "IdentificationHeader", ...
std::string packet_type_debug_text(PacketType type);

enum class VectorLookupType : std::uint8_t {
  kNoLookup = 0,
  kImplicitlyPopulated = 1,
  kExplicitlyPopulated = 2,
};

// A lookup type of 3 to 15.
struct TryVectorLookupTypeFromInt {
  std::uint8_t value;
  friend bool operator==(const TryVectorLookupTypeFromInt&, const TryVectorLookupTypeFromInt&) = default;
};

std::expected<VectorLookupType, TryVectorLookupTypeFromInt> vector_lookup_type_from_int(std::uint8_t value);
// The variant name: "NoLookup", "ImplicitlyPopulated", "ExplicitlyPopulated".
std::string vector_lookup_type_debug_text(VectorLookupType type);

enum class ResidueType : std::uint16_t {
  kInterleaved = 0,
  kOrdered = 1,
  kInterleavedVectors = 2,
};

// A residue type of 3 to 65535.
struct TryResidueTypeFromInt {
  std::uint16_t value;
  friend bool operator==(const TryResidueTypeFromInt&, const TryResidueTypeFromInt&) = default;
};

std::expected<ResidueType, TryResidueTypeFromInt> residue_type_from_int(std::uint16_t value);
// The variant name: "Interleaved", "Ordered", "InterleavedVectors".
std::string residue_type_debug_text(ResidueType type);

// What the identification header step keeps for the later steps.
struct VorbisIdentification {
  std::uint32_t sampling_frequency = 0;
  std::int32_t maximum_bitrate = 0;
  std::int32_t nominal_bitrate = 0;
  std::int32_t minimum_bitrate = 0;
  std::uint16_t short_block_size = 0;
  std::uint16_t long_block_size = 0;
  std::uint8_t audio_channels = 0;
  friend bool operator==(const VorbisIdentification&, const VorbisIdentification&) = default;
};

// What the comment header parse leaves for the copy of pass 2.
struct CommentHeaderData {
  // Already transformed by the vendor-string policy; absent when the packet
  // ended before the vendor string was complete.
  std::optional<std::vector<std::uint8_t>> vendor;
  // In packet order; empty when the user-comment policy drops them.
  std::vector<std::vector<std::uint8_t>> user_comments;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_TYPES_H_

// The errors of the Vorbis stream optimizer: VorbisOptimizerError, every
// failure of a header, setup or audio packet step, and the codebook errors
// it wraps. Each has a one-line text for users (text()) and a debug form
// (debug_text()): the variant name, then its fields in braces when they
// are named, or in parentheses when they are not.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_ERROR_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_ERROR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/util/io_error.h"
#include "vorbis_optimizer/src/bitstream/bit_reader.h"
#include "vorbis_optimizer/src/vorbis/types.h"

namespace sablewren {

// A list of codeword lengths that asks for more codewords than a binary
// prefix code can hold.
struct OverspecifiedTree {
  friend bool operator==(const OverspecifiedTree&, const OverspecifiedTree&) = default;
};

// Decoding followed a branch of a codebook's tree that no codeword occupies.
struct UnderspecifiedTree {
  friend bool operator==(const UnderspecifiedTree&, const UnderspecifiedTree&) = default;
};

// Building or using a codebook's decoding tree failed.
class CodebookDecodeError {
 public:
  struct InvalidCodebookCodewords {
    std::uint16_t codebook_number;
    OverspecifiedTree error;
  };
  struct CodebookTreeWalkError {
    std::uint16_t codebook_number;
    UnderspecifiedTree error;
  };
  struct EofWhileDecodingEntry {
    std::uint16_t codebook_number;
  };
  struct IoError {
    marrowkit::IoError error;
  };
  using Value = std::variant<InvalidCodebookCodewords, CodebookTreeWalkError, EofWhileDecodingEntry, IoError>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> CodebookDecodeError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  std::string text() const;
  std::string debug_text() const;

 private:
  Value value_;
};

// Every failure of the Vorbis stream optimizer. The alternatives stand in
// the order of their tags (value().index(), 0 to 29).
class VorbisOptimizerError {
 public:
  struct InvalidPacketType {
    TryPacketTypeFromInt error;
  };
  struct UnexpectedPacketType {
    PacketType expected_type;
    PacketType actual_type;
  };
  // The length of the whole packet, never the number of missing bytes.
  struct TooSmallPacket {
    std::size_t length;
  };
  struct InvalidPattern {};
  struct UnexpectedHeaderPacketLength {
    PacketType header_type;
    std::size_t expected_length;
    std::size_t actual_length;
  };
  struct IncompatibleVorbisVersion {
    std::uint32_t version;
  };
  struct InvalidChannelCount {
    std::uint8_t count;
  };
  struct InvalidSamplingFrequency {
    std::uint32_t frequency;
  };
  // The short block size first, as the stream holds them.
  struct InvalidBlocksizes {
    std::uint16_t first;
    std::uint16_t second;
  };
  // A value that does not fit the integer type it must be stored in.
  struct TooBigInteger {};
  struct InvalidSetupValue {};
  struct TooBigCodewordLength {};
  struct ReservedLookupType {
    TryVectorLookupTypeFromInt error;
  };
  struct InvalidCodebookDimension {
    std::uint8_t codebook;
    std::uint16_t dimensions;
    std::uint32_t expected_dimensions_multiple_of;
  };
  struct UnsupportedFloorType {
    std::uint16_t floor_type;
  };
  struct InvalidCodebookNumber {
    std::uint8_t number;
  };
  struct RepeatedFloor1Point {
    std::uint8_t floor;
  };
  struct TooManyFloor1Points {
    std::uint8_t floor;
  };
  struct ReservedResidueType {
    TryResidueTypeFromInt error;
  };
  struct ReservedMappingType {
    std::uint16_t mapping_type;
  };
  struct InvalidChannelMapping {
    std::uint8_t magnitude_channel;
    std::uint8_t angle_channel;
    std::uint8_t audio_channels;
  };
  struct InvalidChannelMultiplexing {
    std::uint8_t mux_submap;
    std::uint8_t mapping_submap_count;
  };
  struct InvalidFloorNumber {
    std::uint8_t number;
  };
  struct InvalidResidueNumber {
    std::uint8_t number;
  };
  struct InvalidMappingNumber {
    std::uint8_t number;
  };
  struct ScalarCodebookUsedInVectorContext {
    std::uint8_t codebook;
  };
  struct InvalidVectorQuantizationClassbook {
    std::size_t classbook;
  };
  struct InvalidModeNumber {
    std::uint8_t number;
  };
  struct CodebookError {
    CodebookDecodeError error;
  };
  struct Io {
    marrowkit::IoError error;
  };

  using Value = std::variant<
      InvalidPacketType, UnexpectedPacketType, TooSmallPacket, InvalidPattern, UnexpectedHeaderPacketLength,
      IncompatibleVorbisVersion, InvalidChannelCount, InvalidSamplingFrequency, InvalidBlocksizes, TooBigInteger,
      InvalidSetupValue, TooBigCodewordLength, ReservedLookupType, InvalidCodebookDimension, UnsupportedFloorType,
      InvalidCodebookNumber, RepeatedFloor1Point, TooManyFloor1Points, ReservedResidueType, ReservedMappingType,
      InvalidChannelMapping, InvalidChannelMultiplexing, InvalidFloorNumber, InvalidResidueNumber, InvalidMappingNumber,
      ScalarCodebookUsedInVectorContext, InvalidVectorQuantizationClassbook, InvalidModeNumber, CodebookError, Io>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> VorbisOptimizerError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  template <typename Alternative>
  bool is() const {
    return std::holds_alternative<Alternative>(value_);
  }
  template <typename Alternative>
  const Alternative* get_if() const {
    return std::get_if<Alternative>(&value_);
  }

  std::string text() const;
  std::string debug_text() const;

 private:
  Value value_;
};

// A failed read of a packet's bits: TooSmallPacket with the whole packet's
// length when the data ran out, Io otherwise.
VorbisOptimizerError packet_read_error(BitReadError error, std::size_t packet_length);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_ERROR_H_

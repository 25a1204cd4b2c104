// The steps of the identification and comment header packets: the checks
// shared by the three header packets, the parses of pass 1 and the copies
// of pass 2. Multi-byte integers of header packets are little-endian.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_HEADER_PACKETS_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_HEADER_PACKETS_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "vorbis_optimizer/src/vorbis/error.h"
#include "vorbis_optimizer/src/vorbis/header_settings.h"
#include "vorbis_optimizer/src/vorbis/types.h"

namespace sablewren {

// Fails with TooSmallPacket below 7 bytes, InvalidPacketType for a first
// byte that is no packet type, UnexpectedPacketType for another type than
// `expected`, and InvalidPattern when bytes 1 to 6 are not "vorbis".
std::expected<void, VorbisOptimizerError> validate_header_packet(std::span<const std::uint8_t> packet,
                                                                 PacketType expected);

// The values of an identification header (30 bytes or more; the framing
// byte and any bytes after it are not examined).
std::expected<VorbisIdentification, VorbisOptimizerError> parse_identification_header(
    std::span<const std::uint8_t> packet);

// The vendor string (by the vendor-string policy) and the user comments (by
// the user-comment policy). A packet that ends early is no error: a warning
// is logged and what was complete is kept.
std::expected<CommentHeaderData, VorbisOptimizerError> parse_comment_header(std::span<const std::uint8_t> packet,
                                                                            const VorbisHeaderSettings& settings);

// `vendor`, "; " and `tag`, unless `vendor` already ends with "; " and one
// of the two tags.
std::vector<std::uint8_t> append_vendor_tag(std::span<const std::uint8_t> vendor, std::string_view tag);

// `packet` (a validated identification header) into `out` (replaced), with
// the sampling frequency and bitrates of `identification`, framing byte 1
// and no byte after it.
void copy_identification_header(std::span<const std::uint8_t> packet, const VorbisIdentification& identification,
                                std::vector<std::uint8_t>& out);

// A comment header built from `data` into `out` (replaced). Fails with
// TooBigInteger when a length does not fit 32 bits.
std::expected<void, VorbisOptimizerError> copy_comment_header(const CommentHeaderData& data,
                                                              std::vector<std::uint8_t>& out);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_HEADER_PACKETS_H_

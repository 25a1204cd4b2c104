// parse_setup_header: the setup header packet of a Vorbis stream into its
// CodecSetup, with every check of the model. Reads stop after the last
// mode; the framing bit is not looked at.
//
// Untrusted counts are bounded: all codebooks of one header hold at most
// kMaxSetupCodebookEntries entries and their trees at most
// kMaxSetupTreeNodes internal nodes (InvalidSetupValue beyond), and lists
// sized by a count read from the packet reserve little up front, so a few
// bytes cannot claim much memory or time.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_SETUP_HEADER_PARSE_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_SETUP_HEADER_PARSE_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "vorbis_optimizer/src/vorbis/codec_setup.h"
#include "vorbis_optimizer/src/vorbis/error.h"
#include "vorbis_optimizer/src/vorbis/types.h"

namespace sablewren {

inline constexpr std::uint32_t kMaxSetupCodebookEntries = 1u << 22;
inline constexpr std::size_t kMaxSetupTreeNodes = std::size_t{1} << 22;

// Only `identification.audio_channels` is used.
std::expected<CodecSetup, VorbisOptimizerError> parse_setup_header(std::span<const std::uint8_t> packet,
                                                                   const VorbisIdentification& identification);

// The number of bits of `value` (0 for 0).
inline unsigned ilog(std::uint32_t value) {
  unsigned bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits;
}

// The number of lookup values of an implicitly populated codebook: the
// greatest r with r^dimensions <= entries (2^32 - 1 for 0 dimensions).
std::uint32_t lookup1_values(std::uint32_t entries, std::uint16_t dimensions);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_SETUP_HEADER_PARSE_H_

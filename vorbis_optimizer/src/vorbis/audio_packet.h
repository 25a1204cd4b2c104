// The two passes over audio packets. analyze_audio_packet walks a packet's
// floors and residues far enough to see every codebook entry and counts the
// entries; rewrite_audio_packet walks it again and writes a packet in which
// every raw field is copied and every entry carries its new codeword. The
// decoded audio of a kept packet does not change.
//
// A packet that ends early is no error. One that ends before its window
// flags are complete (an empty one included) holds nothing a decoder can
// play and is discarded. One that ends later is kept, rewritten up to where
// it ends; its last byte is padded so that a decoder fails on the same
// field as in the input (the padding bits start a codeword longer than
// they are, or are fewer than a raw field's). Where the new code leaves no
// such padding (the field's codewords are all as short as the padding),
// the padding is zero bits, which a decoder may read as more fields; real
// encoders' files have not been seen to need it.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_AUDIO_PACKET_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_AUDIO_PACKET_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "vorbis_optimizer/src/vorbis/codec_setup.h"
#include "vorbis_optimizer/src/vorbis/error.h"
#include "vorbis_optimizer/src/vorbis/setup_header_rewrite.h"
#include "vorbis_optimizer/src/vorbis/types.h"

namespace sablewren {

// Working storage of the walks, reused from packet to packet of a stream.
// Each walk writes what it reads before reading it, and its size follows
// the bits that the walk reads.
struct AudioPacketScratch {
  std::vector<std::uint8_t> do_not_decode;
  // The decoded vectors of a residue.
  std::vector<std::uint32_t> vectors;
  // The partition classes of each group of partitions, vector by vector.
  std::vector<std::uint32_t> classes;
  // Set by rewrite_audio_packet when the packet it kept ended early and
  // its padding can hold a whole field; cleared otherwise.
  bool padding_holds_field = false;
};

// The block size of a kept packet, or nothing for a discarded one.
using AudioPacketVerdict = std::optional<std::uint16_t>;

std::expected<AudioPacketVerdict, VorbisOptimizerError> analyze_audio_packet(std::span<const std::uint8_t> packet,
                                                                             const VorbisIdentification& identification,
                                                                             CodecSetup& setup,
                                                                             AudioPacketScratch& scratch);

// Writes the new packet into `out` (replaced) when it is kept.
std::expected<AudioPacketVerdict, VorbisOptimizerError> rewrite_audio_packet(std::span<const std::uint8_t> packet,
                                                                             const VorbisIdentification& identification,
                                                                             OptimizedCodecSetup& setup,
                                                                             AudioPacketScratch& scratch,
                                                                             std::vector<std::uint8_t>& out);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_AUDIO_PACKET_H_

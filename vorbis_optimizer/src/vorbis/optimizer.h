// VorbisOptimizer: one Vorbis logical stream's place in the packet
// sequence (comment header, setup header, audio packets; the
// identification header comes before the optimizer exists) and the data
// that one step leaves for the next. In the first pass packets are parsed
// and analysed, in the second copied or rewritten:
//
//   pass 1: AwaitingCommentHeader -> AwaitingSetupHeader -> AnalyzingAudio
//   pass 2: CopyingIdentificationHeader -> CopyingCommentHeader
//           -> RewritingSetupHeader -> RewritingAudio
//
// The first rewrite_packet() call switches to pass 2. Pass 2 must be given
// exactly the packets that pass 1 accepted, the identification header
// first; analyze_packet() after the switch is a broken contract (an
// internal error). A failed step leaves the phase as it was.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_OPTIMIZER_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_OPTIMIZER_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "vorbis_optimizer/src/vorbis/audio_packet.h"
#include "vorbis_optimizer/src/vorbis/codec_setup.h"
#include "vorbis_optimizer/src/vorbis/error.h"
#include "vorbis_optimizer/src/vorbis/header_settings.h"
#include "vorbis_optimizer/src/vorbis/setup_header_rewrite.h"
#include "vorbis_optimizer/src/vorbis/types.h"

namespace sablewren {

// What pass 1 made of a packet: a header (kept, no block size), or an audio
// packet kept with its block size or discarded.
struct PacketAnalysis {
  bool kept = true;
  std::optional<std::uint16_t> block_size;
};

// A packet of pass 2. `data` stays valid until the next call on the
// optimizer; audio packets carry their block size.
struct RewrittenPacket {
  std::span<const std::uint8_t> data;
  std::optional<std::uint16_t> block_size;
  // An audio packet that ended early and whose padding can hold a whole
  // field (see audio_packet.h).
  bool padding_holds_field = false;
};

class VorbisOptimizer {
 public:
  enum class Phase : std::uint8_t {
    kAwaitingCommentHeader,
    kAwaitingSetupHeader,
    kAnalyzingAudio,
    kCopyingIdentificationHeader,
    kCopyingCommentHeader,
    kRewritingSetupHeader,
    kRewritingAudio,
  };

  // An optimizer for a stream whose identification header parsed.
  VorbisOptimizer() = default;

  std::expected<PacketAnalysis, VorbisOptimizerError> analyze_packet(std::span<const std::uint8_t> packet,
                                                                     const VorbisIdentification& identification,
                                                                     const VorbisHeaderSettings& settings);

  // Nothing for a discarded audio packet.
  std::expected<std::optional<RewrittenPacket>, VorbisOptimizerError> rewrite_packet(
      std::span<const std::uint8_t> packet, const VorbisIdentification& identification);

  Phase phase() const {
    return phase_;
  }

 private:
  Phase phase_ = Phase::kAwaitingCommentHeader;
  CommentHeaderData comments_;
  std::optional<CodecSetup> setup_;
  std::optional<OptimizedCodecSetup> optimized_;
  AudioPacketScratch scratch_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_OPTIMIZER_H_

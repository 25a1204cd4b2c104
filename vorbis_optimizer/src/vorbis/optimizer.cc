/*
 * Runs one stream through its two passes, one packet a call: phase_ selects the step and moves on
 * only once that step has succeeded. Pass 1 fills comments_ and setup_, and pass 2 turns setup_
 * into optimized_. Results of pass 2 are views of the shared buffer_, so each must be used before
 * the next call.
 */
#include "vorbis_optimizer/src/vorbis/optimizer.h"

#include "src/util/internal_error.h"
#include "vorbis_optimizer/src/try.h"
#include "vorbis_optimizer/src/vorbis/header_packets.h"
#include "vorbis_optimizer/src/vorbis/setup_header_parse.h"

namespace sablewren {
namespace {

[[noreturn]] void broken_contract() {
  marrowkit::internal_error("Unexpected optimizer state. Was the optimizer method called according to its contract?");
}

}  // namespace

std::expected<PacketAnalysis, VorbisOptimizerError> VorbisOptimizer::analyze_packet(
    std::span<const std::uint8_t> packet, const VorbisIdentification& identification,
    const VorbisHeaderSettings& settings) {
  switch (phase_) {
    case Phase::kAwaitingCommentHeader: {
      SABLEWREN_ASSIGN_OR_RETURN(comments_, parse_comment_header(packet, settings));
      phase_ = Phase::kAwaitingSetupHeader;
      return PacketAnalysis{};
    }
    case Phase::kAwaitingSetupHeader: {
      SABLEWREN_ASSIGN_OR_RETURN(setup_, parse_setup_header(packet, identification));
      phase_ = Phase::kAnalyzingAudio;
      return PacketAnalysis{};
    }
    case Phase::kAnalyzingAudio: {
      SABLEWREN_ASSIGN_OR_RETURN(const AudioPacketVerdict verdict,
                                 analyze_audio_packet(packet, identification, *setup_, scratch_));
      // A discarded packet has an empty verdict, which makes kept false and leaves block_size
      // empty.
      return PacketAnalysis{verdict.has_value(), verdict};
    }
    default:
      broken_contract();
  }
}

std::expected<std::optional<RewrittenPacket>, VorbisOptimizerError> VorbisOptimizer::rewrite_packet(
    std::span<const std::uint8_t> packet, const VorbisIdentification& identification) {
  // Relies on the order of the enumerators: the pass 1 phases come before
  // kCopyingIdentificationHeader, so the switch happens once and later calls keep their phase.
  if (phase_ < Phase::kCopyingIdentificationHeader) phase_ = Phase::kCopyingIdentificationHeader;
  switch (phase_) {
    case Phase::kCopyingIdentificationHeader:
      copy_identification_header(packet, identification, buffer_);
      phase_ = Phase::kCopyingCommentHeader;
      return RewrittenPacket{buffer_, std::nullopt};
    case Phase::kCopyingCommentHeader:
      SABLEWREN_TRY(copy_comment_header(comments_, buffer_));
      phase_ = Phase::kRewritingSetupHeader;
      return RewrittenPacket{buffer_, std::nullopt};
    case Phase::kRewritingSetupHeader:
      // setup_ is empty if pass 2 began before a setup header was parsed; stopping here keeps the
      // move below from reading an empty optional.
      if (!setup_) broken_contract();
      optimized_ = rewrite_setup_header(std::move(*setup_), buffer_);
      // A moved-from optional still holds a value, so it is emptied explicitly.
      setup_.reset();
      phase_ = Phase::kRewritingAudio;
      return RewrittenPacket{buffer_, std::nullopt};
    case Phase::kRewritingAudio: {
      SABLEWREN_ASSIGN_OR_RETURN(const AudioPacketVerdict verdict,
                                 rewrite_audio_packet(packet, identification, *optimized_, scratch_, buffer_));
      if (!verdict) return std::nullopt;
      return RewrittenPacket{buffer_, verdict, scratch_.padding_holds_field};
    }
    default:
      broken_contract();
  }
}

}  // namespace sablewren

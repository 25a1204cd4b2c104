// The log targets of Sablewren. Records go through the program's logging
// facade; their messages are built only when a sink lets them through.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_LOG_TARGETS_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_LOG_TARGETS_H_

#include <string_view>

#include "logging/log.h"

namespace sablewren {

using marrowkit::logging::Level;
using marrowkit::logging::log;

// Each target is a path joined by "::". The views refer to string literals, which live as long as
// the program, so a target may be kept without copying its text.
inline constexpr std::string_view kRemuxerTarget = "sablewren::remuxer::ogg_to_ogg";
inline constexpr std::string_view kOptimizerTarget = "sablewren::vorbis::optimizer";
// The header and audio packet targets extend the text of kOptimizerTarget, so a match on that
// prefix takes in all of them.
inline constexpr std::string_view kCommentHeaderParseTarget = "sablewren::vorbis::optimizer::comment_header_parse";
inline constexpr std::string_view kIdentificationHeaderCopyTarget =
    "sablewren::vorbis::optimizer::identification_header_copy";
inline constexpr std::string_view kCommentHeaderCopyTarget = "sablewren::vorbis::optimizer::comment_header_copy";
inline constexpr std::string_view kSetupHeaderParseTarget = "sablewren::vorbis::optimizer::setup_header_parse";
inline constexpr std::string_view kSetupHeaderRewriteTarget = "sablewren::vorbis::optimizer::setup_header_rewrite";
inline constexpr std::string_view kAudioPacketAnalyzeTarget = "sablewren::vorbis::optimizer::audio_packet_analyze";
inline constexpr std::string_view kAudioPacketRewriteTarget = "sablewren::vorbis::optimizer::audio_packet_rewrite";
inline constexpr std::string_view kAudioPacketCommonTarget = "sablewren::vorbis::optimizer::audio_packet_common";
// This one sits beside the optimizer's path, not below it: a prefix match on kOptimizerTarget
// leaves codebook records out, while one on "sablewren::vorbis" takes in both.
inline constexpr std::string_view kCodebookTarget = "sablewren::vorbis::codebook";

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_LOG_TARGETS_H_

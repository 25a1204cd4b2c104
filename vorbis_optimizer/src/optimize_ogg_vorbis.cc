/*
 * Runs the two-pass remuxer over a whole file in memory with fixed settings, and returns either
 * the new bytes or one of two errors. A remux failure keeps its inner error, which both text
 * methods draw on; the other error carries no details.
 */
#include "vorbis_optimizer/sablewren.h"

namespace sablewren {

std::string OptimizeOggVorbisError::text() const {
  if (const auto* failed = std::get_if<TwoPassOptimization>(&value_)) return failed->error.text();
  return "The Minecraft sample count limit for audio files was exceeded. Please reduce the sampling frequency or "
         "duration";
}

std::string OptimizeOggVorbisError::debug_text() const {
  if (const auto* failed = std::get_if<TwoPassOptimization>(&value_)) {
    return "TwoPassOptimization(" + failed->error.debug_text() + ")";
  }
  return "TooLongForMinecraft";
}

std::expected<std::vector<std::uint8_t>, OptimizeOggVorbisError> optimize_ogg_vorbis(std::span<const std::uint8_t> data,
                                                                                     bool obfuscate) {
  RemuxSettings settings;
  settings.ogg_obfuscation = obfuscate;
  settings.first_stream_serial = 0;
  settings.random_stream_serials = true;
  settings.discard_start_sample_offset = true;
  settings.require_vorbis_stream = true;
  settings.header_settings = {UserCommentPolicy::kDrop, VendorStringPolicy::kClear};
  std::vector<std::uint8_t> output;
  // Sizing by the input saves regrowth; a larger output would still fit.
  output.reserve(data.size());
  const auto outcome = OggToOggRemuxer::remux(settings, data, output);
  if (!outcome) return std::unexpected(OptimizeOggVorbisError::TwoPassOptimization{outcome.error()});
  // This is known only after the whole output has been written, which is then dropped, as are the
  // partial bytes of a failed remux.
  if (outcome->sample_limit_exceeded) return std::unexpected(OptimizeOggVorbisError::TooLongForMinecraft{});
  return output;
}

}  // namespace sablewren

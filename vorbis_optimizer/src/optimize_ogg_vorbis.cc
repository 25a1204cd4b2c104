#include "vorbis_optimizer/sablewren.h"
#include "vorbis_optimizer/src/remuxer/ogg_to_ogg.h"
#include "vorbis_optimizer/src/remuxer/remux_error.h"

namespace sablewren {

OptimizeOggVorbisError OptimizeOggVorbisError::two_pass_optimization(std::string text, std::string_view debug_text) {
  return OptimizeOggVorbisError(Variant::kTwoPassOptimization, std::move(text),
                                "TwoPassOptimization(" + std::string(debug_text) + ")");
}

OptimizeOggVorbisError OptimizeOggVorbisError::too_long_for_minecraft() {
  return OptimizeOggVorbisError(Variant::kTooLongForMinecraft,
                                "The Minecraft sample count limit for audio files was exceeded. Please reduce the "
                                "sampling frequency or duration",
                                "TooLongForMinecraft");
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
  output.reserve(data.size());
  const auto outcome = OggToOggRemuxer::remux(settings, data, output);
  if (!outcome) {
    return std::unexpected(
        OptimizeOggVorbisError::two_pass_optimization(outcome.error().text(), outcome.error().debug_text()));
  }
  if (outcome->sample_limit_exceeded) return std::unexpected(OptimizeOggVorbisError::too_long_for_minecraft());
  return output;
}

}  // namespace sablewren

/*
 * Turns options records into the candidates a task tries, and fits them to the quirks in force.
 * Both builders return new values, so changing a candidate leaves the run's options as they were.
 */
#include "src/driver/candidate.h"

namespace marrowkit {

Candidate candidate_of(const FileOptions& options) {
  // The two variants are different types, so the held record is unpacked and wrapped again.
  return std::visit([](const auto& record) { return Candidate(record); }, options);
}

std::array<Candidate, kDefaultCandidateCount> default_candidates() {
  return {
      JsonFileOptions{},
      AudioFileOptions{},
      PngFileOptions{},
      PropertiesFileOptions{},
      ShaderFileOptions{},
      LegacyLanguageFileOptions{},
      CommandFunctionFileOptions{},
      PassthroughFileOptions{},
  };
}

void set_quirk_fields(Candidate& candidate, MinecraftQuirkSet quirks) {
  if (auto* png = std::get_if<PngFileOptions>(&candidate)) {
    // Each flag is assigned either way, so a quirk missing from the set also clears a flag the
    // record had set.
    png->grayscale_images_gamma_miscorrection_quirk =
        quirks.contains(MinecraftQuirk::kGrayscaleImagesGammaMiscorrection);
    png->restrictive_banner_layer_texture_format_check_quirk =
        quirks.contains(MinecraftQuirk::kRestrictiveBannerLayerTextureFormatCheck);
    png->bad_entity_eye_layer_texture_transparency_blending_quirk =
        quirks.contains(MinecraftQuirk::kBadEntityEyeLayerTextureTransparencyBlending);
  } else if (auto* audio = std::get_if<AudioFileOptions>(&candidate)) {
    audio->ogg_obfuscation_permitted = !quirks.contains(MinecraftQuirk::kOggObfuscationIncompatibility);
  }
}

}  // namespace marrowkit

#include "src/options/file_options.h"
#include "src/options/global_options.h"
#include "src/util/internal_error.h"

namespace marrowkit {

std::string_view minecraft_quirk_name(MinecraftQuirk quirk) {
  switch (quirk) {
    case MinecraftQuirk::kGrayscaleImagesGammaMiscorrection:
      return "grayscale_images_gamma_miscorrection";
    case MinecraftQuirk::kRestrictiveBannerLayerTextureFormatCheck:
      return "restrictive_banner_layer_texture_format_check";
    case MinecraftQuirk::kBadEntityEyeLayerTextureTransparencyBlending:
      return "bad_entity_eye_layer_texture_transparency_blending";
    case MinecraftQuirk::kJava8ZipParsing:
      return "java8_zip_parsing";
    case MinecraftQuirk::kOggObfuscationIncompatibility:
      return "ogg_obfuscation_incompatibility";
  }
  internal_error("Unknown Minecraft quirk");
}

std::string_view minecraft_mod_name(MinecraftMod mod) {
  switch (mod) {
    case MinecraftMod::kOptiFine:
      return "OptiFine";
    case MinecraftMod::kMinecraftTransitRailway3:
      return "Minecraft Transit Railway 3";
  }
  internal_error("Unknown Minecraft mod");
}

std::string_view zip_spec_conformance_level_name(ZipSpecConformanceLevel level) {
  switch (level) {
    case ZipSpecConformanceLevel::kPedantic:
      return "pedantic";
    case ZipSpecConformanceLevel::kHigh:
      return "high";
    case ZipSpecConformanceLevel::kBalanced:
      return "balanced";
    case ZipSpecConformanceLevel::kDisregard:
      return "disregard";
  }
  internal_error("Unknown ZIP specification conformance level");
}

std::string_view bitrate_control_mode_name(BitrateControlMode mode) {
  switch (mode) {
    case BitrateControlMode::kCQF:
      return "CQF";
    case BitrateControlMode::kVBR:
      return "VBR";
    case BitrateControlMode::kABR:
      return "ABR";
    case BitrateControlMode::kCABR:
      return "CABR";
  }
  internal_error("Unknown bitrate control mode");
}

std::string_view color_quantization_target_name(ColorQuantizationTarget target) {
  switch (target) {
    case ColorQuantizationTarget::kNone:
      return "none";
    case ColorQuantizationTarget::kOneBitDepth:
      return "one_bit_depth";
    case ColorQuantizationTarget::kTwoBitDepth:
      return "two_bit_depth";
    case ColorQuantizationTarget::kFourBitDepth:
      return "four_bit_depth";
    case ColorQuantizationTarget::kEightBitDepth:
      return "eight_bit_depth";
    case ColorQuantizationTarget::kAuto:
      return "auto";
  }
  internal_error("Unknown color quantization target");
}

std::string_view shader_source_transformation_strategy_name(ShaderSourceTransformationStrategy strategy) {
  switch (strategy) {
    case ShaderSourceTransformationStrategy::kMinify:
      return "minify";
    case ShaderSourceTransformationStrategy::kPrettify:
      return "prettify";
    case ShaderSourceTransformationStrategy::kKeepAsIs:
      return "keep_as_is";
  }
  internal_error("Unknown shader source transformation strategy");
}

}  // namespace marrowkit

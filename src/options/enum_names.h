// The option-file names of every enumeration of the options model, in
// declaration order: element n names the value numbered n. Error texts list
// them in this order.
#ifndef MARROWKIT_SRC_OPTIONS_ENUM_NAMES_H_
#define MARROWKIT_SRC_OPTIONS_ENUM_NAMES_H_

#include <array>
#include <string_view>

namespace marrowkit {

inline constexpr std::array<std::string_view, 4> kZipSpecConformanceLevelNames = {"pedantic", "high", "balanced",
                                                                                  "disregard"};

inline constexpr std::array<std::string_view, 5> kMinecraftQuirkNames = {
    "grayscale_images_gamma_miscorrection",
    "restrictive_banner_layer_texture_format_check",
    "bad_entity_eye_layer_texture_transparency_blending",
    "java8_zip_parsing",
    "ogg_obfuscation_incompatibility",
};

inline constexpr std::array<std::string_view, 2> kMinecraftModNames = {"OptiFine", "Minecraft Transit Railway 3"};

inline constexpr std::array<std::string_view, 4> kBitrateControlModeNames = {"CQF", "VBR", "ABR", "CABR"};

inline constexpr std::array<std::string_view, 6> kColorQuantizationTargetNames = {
    "none", "one_bit_depth", "two_bit_depth", "four_bit_depth", "eight_bit_depth", "auto"};

inline constexpr std::array<std::string_view, 3> kShaderSourceTransformationStrategyNames = {"minify", "prettify",
                                                                                             "keep_as_is"};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_OPTIONS_ENUM_NAMES_H_

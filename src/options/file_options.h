// Per-file option records, one per family of pack-file kinds, and
// FileOptions, the choice of one of them that a path pattern carries.
// Fields marked "not a key" are set by the driver per file from the quirk
// set in force; as read from an options file they have their defaults.
// Every key shapes the output: the options fingerprint digests each one
// (src/driver/options_fingerprint.cc), and a key added here goes there too.
#ifndef MARROWKIT_SRC_OPTIONS_FILE_OPTIONS_H_
#define MARROWKIT_SRC_OPTIONS_FILE_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace marrowkit {

enum class BitrateControlMode : std::uint8_t { kCQF, kVBR, kABR, kCABR };
enum class ColorQuantizationTarget : std::uint8_t {
  kNone,
  kOneBitDepth,
  kTwoBitDepth,
  kFourBitDepth,
  kEightBitDepth,
  kAuto,
};
enum class ShaderSourceTransformationStrategy : std::uint8_t { kMinify, kPrettify, kKeepAsIs };

std::string_view bitrate_control_mode_name(BitrateControlMode mode);
std::string_view color_quantization_target_name(ColorQuantizationTarget target);
std::string_view shader_source_transformation_strategy_name(ShaderSourceTransformationStrategy strategy);

// `channels`: a channel count (1 or 2 as read), or keep the input's.
struct ChannelMixingOption {
  struct ToChannels {
    std::uint8_t channels;  // non-zero
    friend bool operator==(const ToChannels&, const ToChannels&) = default;
  };
  struct Skip {
    friend bool operator==(const Skip&, const Skip&) = default;
  };
  std::variant<ToChannels, Skip> value = Skip{};

  friend bool operator==(const ChannelMixingOption&, const ChannelMixingOption&) = default;
};

struct AudioFileOptions {
  bool transcode_ogg = true;
  bool two_pass_vorbis_optimization_and_validation = true;
  bool empty_audio_optimization = true;
  ChannelMixingOption channels;
  BitrateControlMode bitrate_control_mode = BitrateControlMode::kCQF;
  std::optional<float> target_bitrate_control_metric;
  std::optional<std::uint32_t> sampling_frequency;  // non-zero when present
  float target_pitch = 1.0f;
  bool ogg_obfuscation = false;
  bool ogg_obfuscation_permitted = true;  // not a key

  friend bool operator==(const AudioFileOptions&, const AudioFileOptions&) = default;
};

struct JsonFileOptions {
  bool minify_json = true;
  bool delete_bloat_keys = true;
  bool always_allow_json_comments = true;

  friend bool operator==(const JsonFileOptions&, const JsonFileOptions&) = default;
};

struct PngFileOptions {
  std::uint8_t image_data_compression_iterations = 5;
  ColorQuantizationTarget color_quantization_target = ColorQuantizationTarget::kAuto;
  float color_quantization_dithering_level = 0.85f;  // in [0, 1]
  std::uint16_t maximum_width_and_height = 8192;     // non-zero
  bool skip_alpha_optimizations = false;
  bool downsize_if_single_color = true;
  bool grayscale_images_gamma_miscorrection_quirk = false;                // not a key
  bool restrictive_banner_layer_texture_format_check_quirk = false;       // not a key
  bool bad_entity_eye_layer_texture_transparency_blending_quirk = false;  // not a key
  // Not a key: set for each file that the game reads the pixel size of
  // (colormaps, font sheets, textures with metadata beside them); such a
  // texture is never downsized.
  bool keep_pixel_size = false;

  friend bool operator==(const PngFileOptions&, const PngFileOptions&) = default;
};

struct ShaderFileOptions {
  ShaderSourceTransformationStrategy shader_source_transformation_strategy =
      ShaderSourceTransformationStrategy::kMinify;
  std::optional<bool> is_top_level_shader;

  friend bool operator==(const ShaderFileOptions&, const ShaderFileOptions&) = default;
};

struct PropertiesFileOptions {
  bool minify_properties = true;

  friend bool operator==(const PropertiesFileOptions&, const PropertiesFileOptions&) = default;
};

struct LegacyLanguageFileOptions {
  bool minify_legacy_language = true;
  bool strip_legacy_language_bom = true;

  friend bool operator==(const LegacyLanguageFileOptions&, const LegacyLanguageFileOptions&) = default;
};

struct CommandFunctionFileOptions {
  bool minify_command_function = true;

  friend bool operator==(const CommandFunctionFileOptions&, const CommandFunctionFileOptions&) = default;
};

struct CustomFileOptions {
  bool force_include;  // required: no default

  friend bool operator==(const CustomFileOptions&, const CustomFileOptions&) = default;
};

// The eight alternatives, in the order the reader tries them.
using FileOptions =
    std::variant<AudioFileOptions, JsonFileOptions, PngFileOptions, ShaderFileOptions, PropertiesFileOptions,
                 LegacyLanguageFileOptions, CommandFunctionFileOptions, CustomFileOptions>;

// The absence of options: the last built-in default candidate, accepted
// only by the passthrough asset types. Never read from an options file.
struct PassthroughFileOptions {
  friend bool operator==(const PassthroughFileOptions&, const PassthroughFileOptions&) = default;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_OPTIONS_FILE_OPTIONS_H_

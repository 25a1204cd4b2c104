#include "src/driver/options_fingerprint.h"

#include <filesystem>
#include <system_error>
#include <variant>

#include "src/util/build_config.h"
#include "src/util/overloaded.h"

namespace marrowkit {
namespace {

// The directory's absolute path with every link resolved; lexically
// normalized when it cannot be resolved (the run then fails on it anyway).
std::string resolved_path(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(directory, error);
  if (error) resolved = std::filesystem::absolute(directory, error).lexically_normal();
  return resolved.native();
}

void add_optional_f32(FingerprintBuilder& builder, const std::optional<float>& value) {
  builder.add_bool(value.has_value());
  if (value) builder.add_f32(*value);
}

// The keys of one record, in the order of its fields.
void add_file_options(FingerprintBuilder& builder, const FileOptions& options) {
  builder.add_u8(static_cast<std::uint8_t>(options.index()));
  std::visit(
      Overloaded{
          [&](const AudioFileOptions& audio) {
            builder.add_bool(audio.transcode_ogg)
                .add_bool(audio.two_pass_vorbis_optimization_and_validation)
                .add_bool(audio.empty_audio_optimization)
                .add_u8(static_cast<std::uint8_t>(audio.channels.value.index()));
            if (const auto* to = std::get_if<ChannelMixingOption::ToChannels>(&audio.channels.value)) {
              builder.add_u8(to->channels);
            }
            builder.add_u8(static_cast<std::uint8_t>(audio.bitrate_control_mode));
            add_optional_f32(builder, audio.target_bitrate_control_metric);
            builder.add_bool(audio.sampling_frequency.has_value());
            if (audio.sampling_frequency) builder.add_u32(*audio.sampling_frequency);
            builder.add_f32(audio.target_pitch).add_bool(audio.ogg_obfuscation);
          },
          [&](const JsonFileOptions& json) {
            builder.add_bool(json.minify_json)
                .add_bool(json.delete_bloat_keys)
                .add_bool(json.always_allow_json_comments);
          },
          [&](const PngFileOptions& png) {
            builder.add_u8(png.image_data_compression_iterations)
                .add_u8(static_cast<std::uint8_t>(png.color_quantization_target))
                .add_f32(png.color_quantization_dithering_level)
                .add_u16(png.maximum_width_and_height)
                .add_bool(png.skip_alpha_optimizations)
                .add_bool(png.downsize_if_single_color);
          },
          [&](const ShaderFileOptions& shader) {
            builder.add_u8(static_cast<std::uint8_t>(shader.shader_source_transformation_strategy))
                .add_bool(shader.is_top_level_shader.has_value());
            if (shader.is_top_level_shader) builder.add_bool(*shader.is_top_level_shader);
          },
          [&](const PropertiesFileOptions& properties) { builder.add_bool(properties.minify_properties); },
          [&](const LegacyLanguageFileOptions& lang) {
            builder.add_bool(lang.minify_legacy_language).add_bool(lang.strip_legacy_language_bom);
          },
          [&](const CommandFunctionFileOptions& function) { builder.add_bool(function.minify_command_function); },
          [&](const CustomFileOptions& custom) { builder.add_bool(custom.force_include); },
      },
      options);
}

}  // namespace

OptionsFingerprint options_fingerprint(const PressleOptions& options, AssetTypeMask mask) {
  const GlobalOptions& global = options.global_options;
  FingerprintBuilder builder;
  builder.add_text(MARROWKIT_BUILD_VERSION)
      .add_text(resolved_path(options.pack_directory))
      .add_u8(global.work_around_minecraft_quirks.bits())
      .add_u64(mask.bits())
      .add_u64(options.file_options.size());
  for (const FileOptionsEntry& entry : options.file_options) {
    builder.add_text(entry.pattern);
    add_file_options(builder, entry.options);
  }
  builder.add_u8(static_cast<std::uint8_t>(global.zip_spec_conformance_level))
      .add_bool(global.size_increasing_zip_obfuscation)
      .add_u8(global.percentage_of_zip_structures_tuned_for_obfuscation_discretion)
      .add_u8(global.zip_compression_iterations)
      .add_bool(global.recompress_compressed_files)
      .add_bool(global.never_store_pressle_times);
  return builder.finish();
}

}  // namespace marrowkit

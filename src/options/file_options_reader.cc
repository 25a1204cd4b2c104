/*
 * Turns the TOML value of a path pattern into one of the eight option records. A schema per record
 * ties its keys to member setters and value readers; `read_first_fitting_record` tries the schemas
 * in order and returns the first record that reads, collecting the reasons for the failures before
 * it. The map reader applies this to the entries in turn and stops at the first value that fits no
 * record.
 */
#include "src/options/file_options_reader.h"

#include <cstddef>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "src/options/enum_names.h"
#include "src/options/record_reader.h"
#include "src/options/value_readers.h"

namespace marrowkit {
namespace {

// This wrapper and the two below fix the name table, leaving a function of one argument that
// `set_field` can take as its reader. The table's order must match the enumeration: a name's index
// is the number of its value.
ReadResult<BitrateControlMode> read_bitrate_control_mode(const toml::node& value) {
  return read_enum<BitrateControlMode>(value, kBitrateControlModeNames, TableNamedVariant::kAlwaysRejected);
}

ReadResult<ColorQuantizationTarget> read_color_quantization_target(const toml::node& value) {
  return read_enum<ColorQuantizationTarget>(value, kColorQuantizationTargetNames, TableNamedVariant::kAlwaysRejected);
}

ReadResult<ShaderSourceTransformationStrategy> read_shader_strategy(const toml::node& value) {
  return read_enum<ShaderSourceTransformationStrategy>(value, kShaderSourceTransformationStrategyNames,
                                                       TableNamedVariant::kAlwaysRejected);
}

using Audio = AudioFileOptions;
using Json = JsonFileOptions;
using Png = PngFileOptions;
using Shader = ShaderFileOptions;
using Properties = PropertiesFileOptions;
using Lang = LegacyLanguageFileOptions;
using Function = CommandFunctionFileOptions;
using Custom = CustomFileOptions;

const RecordSchema<Audio, 9> kAudioSchema{
    .name = "AudioFileOptions",
    .fields = {{
        {"transcode_ogg", set_field<Audio, &Audio::transcode_ogg, read_bool>},
        {"two_pass_vorbis_optimization_and_validation",
         set_field<Audio, &Audio::two_pass_vorbis_optimization_and_validation, read_bool>},
        {"empty_audio_optimization", set_field<Audio, &Audio::empty_audio_optimization, read_bool>},
        {"channels", set_field<Audio, &Audio::channels, deserialize_channel_mixing_option>},
        {"bitrate_control_mode", set_field<Audio, &Audio::bitrate_control_mode, read_bitrate_control_mode>},
        {"target_bitrate_control_metric", set_field<Audio, &Audio::target_bitrate_control_metric, read_f32>},
        {"sampling_frequency", set_field<Audio, &Audio::sampling_frequency, deserialize_nonzero_u32>},
        {"target_pitch", set_field<Audio, &Audio::target_pitch, read_f32>},
        {"ogg_obfuscation", set_field<Audio, &Audio::ogg_obfuscation, read_bool>},
    }},
};

// No key occurs in two of these schemas, so a key names the one record it belongs to. Keep that
// true when adding keys, since the records are tried in a fixed order.
const RecordSchema<Json, 3> kJsonSchema{
    .name = "JsonFileOptions",
    .fields = {{
        {"minify_json", set_field<Json, &Json::minify_json, read_bool>},
        {"delete_bloat_keys", set_field<Json, &Json::delete_bloat_keys, read_bool>},
        {"always_allow_json_comments", set_field<Json, &Json::always_allow_json_comments, read_bool>},
    }},
};

// The three quirk members of the record have no key here; the driver fills them in for each file.
const RecordSchema<Png, 6> kPngSchema{
    .name = "PngFileOptions",
    .fields = {{
        {"image_data_compression_iterations", set_field<Png, &Png::image_data_compression_iterations, read_u8>},
        {"color_quantization_target", set_field<Png, &Png::color_quantization_target, read_color_quantization_target>},
        {"color_quantization_dithering_level",
         set_field<Png, &Png::color_quantization_dithering_level, deserialize_unit_interval>},
        {"maximum_width_and_height", set_field<Png, &Png::maximum_width_and_height, read_nonzero_u16>},
        {"skip_alpha_optimizations", set_field<Png, &Png::skip_alpha_optimizations, read_bool>},
        {"downsize_if_single_color", set_field<Png, &Png::downsize_if_single_color, read_bool>},
    }},
};

const RecordSchema<Shader, 2> kShaderSchema{
    .name = "ShaderFileOptions",
    .fields = {{
        {"shader_source_transformation_strategy",
         set_field<Shader, &Shader::shader_source_transformation_strategy, read_shader_strategy>},
        {"is_top_level_shader", set_field<Shader, &Shader::is_top_level_shader, read_bool>},
    }},
};

const RecordSchema<Properties, 1> kPropertiesSchema{
    .name = "PropertiesFileOptions",
    .fields = {{
        {"minify_properties", set_field<Properties, &Properties::minify_properties, read_bool>},
    }},
};

const RecordSchema<Lang, 2> kLegacyLanguageSchema{
    .name = "LegacyLanguageFileOptions",
    .fields = {{
        {"minify_legacy_language", set_field<Lang, &Lang::minify_legacy_language, read_bool>},
        {"strip_legacy_language_bom", set_field<Lang, &Lang::strip_legacy_language_bom, read_bool>},
    }},
};

const RecordSchema<Function, 1> kCommandFunctionSchema{
    .name = "CommandFunctionFileOptions",
    .fields = {{
        {"minify_command_function", set_field<Function, &Function::minify_command_function, read_bool>},
    }},
};

// The one schema that sets `.required`: `force_include` has no initializer in its record, so the
// value has to come from the file.
const RecordSchema<Custom, 1> kCustomSchema{
    .name = "CustomFileOptions",
    .fields = {{
        {"force_include", set_field<Custom, &Custom::force_include, read_bool>},
    }},
    .required = 1,  // force_include has no default
};

// The schemas in the order of the FileOptions alternatives.
const auto kSchemas = std::tie(kAudioSchema, kJsonSchema, kPngSchema, kShaderSchema, kPropertiesSchema,
                               kLegacyLanguageSchema, kCommandFunctionSchema, kCustomSchema);

// Recurses at compile time over the alternatives, from index 0 to 7. `message` is the caller's
// string, shared by all steps: it gains one entry per failed record and is dropped if a later
// record fits.
template <std::size_t I = 0>
ReadResult<FileOptions> read_first_fitting_record(const toml::node& value, std::string& message) {
  // At index 8 every record has failed, and the collected text becomes the error. The test must be
  // `if constexpr`, because `std::get<8>` on eight schemas would not compile.
  if constexpr (I == std::variant_size_v<FileOptions>) {
    return option_failure(std::move(message));
  } else {
    const auto& schema = std::get<I>(kSchemas);
    using Record = std::variant_alternative_t<I, FileOptions>;
    // Schema and record type are picked by the same index, so `kSchemas` must keep the order of
    // the `FileOptions` alternatives.
    ReadResult<Record> record = read_record(value, schema);
    if (record) return FileOptions(std::in_place_index<I>, std::move(*record));
    append_failed_attempt(message, schema.name, record.error().message);
    return read_first_fitting_record<I + 1>(value, message);
  }
}

}  // namespace

// The heading is built before the first attempt, because failed attempts are appended to it as
// they happen.
ReadResult<FileOptions> deserialize_file_options(const toml::node& value) {
  std::string message = untagged_mismatch_heading("FileOptions");
  return read_first_fitting_record(value, message);
}

// Gives one element per entry, in the same order, and an empty vector for no entries. Repeated
// patterns are not looked for here. If the third of five values fits no record, the two already
// read are discarded and the last two are not looked at.
ReadResult<std::vector<FileOptionsEntry>> deserialize_file_options_map(std::span<const TomlEntry> entries) {
  std::vector<FileOptionsEntry> map;
  map.reserve(entries.size());
  for (const TomlEntry& entry : entries) {
    ReadResult<FileOptions> options = deserialize_file_options(*entry.value);
    // The error is handed on unchanged; the pattern it belongs to is not added here.
    if (!options) return std::unexpected(std::move(options.error()));
    // The key is copied into a string of its own, so the result does not depend on the entry's key
    // staying alive.
    map.push_back(FileOptionsEntry{std::string(entry.key), std::move(*options)});
  }
  return map;
}

}  // namespace marrowkit

/*
 * Pairs asset types with candidates and starts the pack-file kind that belongs to the pair.
 * accepting_asset_type finds the type for a candidate, and process_with_kind then builds the
 * kind's object from the opened file, checking the pair again first. The switches of
 * asset_type_accepts and process_with_kind must agree: a kind accepted with one record type must
 * also fetch that record type when it is built.
 */
#include "src/driver/pack_file_dispatch.h"

#include <string>

#include "src/pack_file/audio_file/audio_file.h"
#include "src/pack_file/command_function_file/command_function_file.h"
#include "src/pack_file/json_file/json_file.h"
#include "src/pack_file/legacy_lang_file/legacy_lang_file.h"
#include "src/pack_file/passthrough_file.h"
#include "src/pack_file/png_file/png_file.h"
#include "src/pack_file/properties_file/properties_file.h"
#include "src/pack_file/shader_file/shader_file.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

// Builds `Kind` over the opened file and returns what its process()
// returns.
template <typename Kind, typename Options>
OptimizedPackFile build(OpenedFile& file, AssetType type, const Options& options) {
  // The reader is moved out of the file, so a file serves for one build only. The kind is a
  // temporary that is destroyed when this statement ends, so what process() returns must not point
  // into it.
  return Kind(PackFileInput<Options>{
                  .reader = std::move(file.reader),
                  .size_hint = file.size_hint,
                  .asset_type = type,
                  .options = options,
              })
      .process();
}

}  // namespace

bool asset_type_accepts(AssetType type, const Candidate& candidate) {
  // Custom is settled before the switch because its files are handled by the passthrough kind,
  // whose case would ask for the marker instead of a force-including record.
  if (type == AssetType::kCustom) {
    const auto* custom = std::get_if<CustomFileOptions>(&candidate);
    return custom != nullptr && custom->force_include;
  }
  switch (asset_type_kind(type)) {
    case PackFileKind::kJson:
      return std::holds_alternative<JsonFileOptions>(candidate);
    case PackFileKind::kAudio:
      return std::holds_alternative<AudioFileOptions>(candidate);
    case PackFileKind::kPng:
      return std::holds_alternative<PngFileOptions>(candidate);
    case PackFileKind::kProperties:
      return std::holds_alternative<PropertiesFileOptions>(candidate);
    case PackFileKind::kShader:
      return std::holds_alternative<ShaderFileOptions>(candidate);
    case PackFileKind::kLegacyLanguage:
      return std::holds_alternative<LegacyLanguageFileOptions>(candidate);
    case PackFileKind::kCommandFunction:
      return std::holds_alternative<CommandFunctionFileOptions>(candidate);
    case PackFileKind::kPassthrough:
      return std::holds_alternative<PassthroughFileOptions>(candidate);
  }
  // The switch has no default, which lets compiler warnings point out a kind that was added
  // without a case. Only a value outside the listed kinds gets here.
  return false;
}

std::optional<AssetType> accepting_asset_type(std::span<const AssetType> types, const Candidate& candidate) {
  // The candidate is fixed and the types are searched. With a shader type followed by a JSON type,
  // a JSON candidate skips the first and returns the second. Of two types of the same kind, the
  // earlier one wins.
  for (AssetType type : types) {
    if (asset_type_accepts(type, candidate)) return type;
  }
  return std::nullopt;
}

OptimizedPackFile process_with_kind(AssetType type, const Candidate& candidate, OpenedFile file) {
  // Without this check, a wrong record would surface as std::bad_variant_access from std::get
  // below, and a Custom type whose record lacks force_include would be passed through unnoticed.
  if (!asset_type_accepts(type, candidate)) {
    internal_error("Dispatching a pack file to a kind that does not accept its options: " +
                   std::string(asset_type_name(type)));
  }
  switch (asset_type_kind(type)) {
    case PackFileKind::kJson:
      return build<JsonFile>(file, type, std::get<JsonFileOptions>(candidate));
    case PackFileKind::kAudio:
      return build<AudioFile>(file, type, std::get<AudioFileOptions>(candidate));
    case PackFileKind::kPng:
      return build<PngFile>(file, type, std::get<PngFileOptions>(candidate));
    case PackFileKind::kProperties:
      return build<PropertiesFile>(file, type, std::get<PropertiesFileOptions>(candidate));
    case PackFileKind::kShader:
      return build<ShaderFile>(file, type, std::get<ShaderFileOptions>(candidate));
    case PackFileKind::kLegacyLanguage:
      return build<LegacyLanguageFile>(file, type, std::get<LegacyLanguageFileOptions>(candidate));
    case PackFileKind::kCommandFunction:
      return build<CommandFunctionFile>(file, type, std::get<CommandFunctionFileOptions>(candidate));
    case PackFileKind::kPassthrough:
      // Custom files too: their record only said to take them.
      return build<PassthroughFile>(file, type, PassthroughFileOptions{});
  }
  internal_error("Unknown pack-file kind");
}

}  // namespace marrowkit

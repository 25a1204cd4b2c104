#include "src/driver/pack_file_dispatch.h"

#include <string>

#include "src/pack_file/command_function_file/command_function_file.h"
#include "src/pack_file/json_file/json_file.h"
#include "src/pack_file/legacy_lang_file/legacy_lang_file.h"
#include "src/pack_file/passthrough_file.h"
#include "src/pack_file/properties_file/properties_file.h"
#include "src/pack_file/temporary_stand_in_file.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

enum class Row {
  kJson,
  kAudio,
  kPng,
  kProperties,
  kShader,
  kLegacyLanguage,
  kPassthrough,
  kCommandFunction,
  kCustom,
};

Row row_of(AssetType type) {
  const int index = index_of(type);
  if (index <= index_of(AssetType::kGenericJsonWithComments)) return Row::kJson;
  if (index <= index_of(AssetType::kGenericAudio)) return Row::kAudio;
  if (index <= index_of(AssetType::kGenericTexture)) return Row::kPng;
  if (type == AssetType::kGenericProperties) return Row::kProperties;
  if (index <= index_of(AssetType::kTranslationUnitSegment)) return Row::kShader;
  if (type == AssetType::kLegacyLanguageFile) return Row::kLegacyLanguage;
  if (index <= index_of(AssetType::kNbtStructure)) return Row::kPassthrough;
  if (type == AssetType::kCommandFunction) return Row::kCommandFunction;
  return Row::kCustom;
}

}  // namespace

bool asset_type_accepts(AssetType type, const Candidate& candidate) {
  switch (row_of(type)) {
    case Row::kJson:
      return std::holds_alternative<JsonFileOptions>(candidate);
    case Row::kAudio:
      return std::holds_alternative<AudioFileOptions>(candidate);
    case Row::kPng:
      return std::holds_alternative<PngFileOptions>(candidate);
    case Row::kProperties:
      return std::holds_alternative<PropertiesFileOptions>(candidate);
    case Row::kShader:
      return std::holds_alternative<ShaderFileOptions>(candidate);
    case Row::kLegacyLanguage:
      return std::holds_alternative<LegacyLanguageFileOptions>(candidate);
    case Row::kPassthrough:
      return std::holds_alternative<PassthroughFileOptions>(candidate);
    case Row::kCommandFunction:
      return std::holds_alternative<CommandFunctionFileOptions>(candidate);
    case Row::kCustom: {
      const auto* custom = std::get_if<CustomFileOptions>(&candidate);
      return custom != nullptr && custom->force_include;
    }
  }
  return false;
}

std::optional<AssetType> accepting_asset_type(std::span<const AssetType> types, const Candidate& candidate) {
  for (AssetType type : types) {
    if (asset_type_accepts(type, candidate)) return type;
  }
  return std::nullopt;
}

OptimizedPackFile process_with_kind(AssetType type, const Candidate& candidate, OpenedFile file) {
  if (!asset_type_accepts(type, candidate)) {
    internal_error("Dispatching a pack file to a kind that does not accept its options: " +
                   std::string(asset_type_name(type)));
  }
  switch (row_of(type)) {
    case Row::kJson:
      return JsonFile(std::move(file.reader), file.size_hint, type, std::get<JsonFileOptions>(candidate)).process();
    case Row::kAudio:
    case Row::kPng:
      return TemporaryStandInFile(std::move(file), /*is_compressed=*/true).process();
    case Row::kProperties:
      return PropertiesFile(std::move(file.reader), file.size_hint, std::get<PropertiesFileOptions>(candidate))
          .process();
    case Row::kShader:
      return TemporaryStandInFile(std::move(file), /*is_compressed=*/false).process();
    case Row::kLegacyLanguage:
      return LegacyLanguageFile(std::move(file.reader), std::get<LegacyLanguageFileOptions>(candidate)).process();
    case Row::kPassthrough:
    case Row::kCustom:
      return PassthroughFile(std::move(file), type).process();
    case Row::kCommandFunction:
      return CommandFunctionFile(std::move(file.reader), std::get<CommandFunctionFileOptions>(candidate)).process();
  }
  internal_error("Unknown dispatch row");
}

}  // namespace marrowkit

/*
 * Gives pack-file errors their printable forms and checks that a kind was built for an asset type
 * it processes. Both the variant names and the check treat an unexpected value as an internal
 * error.
 */
#include "src/pack_file/pack_file.h"

#include "src/util/internal_error.h"

namespace marrowkit {

std::string_view pack_file_error_variant_name(PackFileError::Variant variant) {
  switch (variant) {
    case PackFileError::Variant::kAudioFile:
      return "AudioFile";
    case PackFileError::Variant::kJsonFile:
      return "JsonFile";
    case PackFileError::Variant::kPngFile:
      return "PngFile";
    case PackFileError::Variant::kPropertiesFile:
      return "PropertiesFile";
    case PackFileError::Variant::kShaderFile:
      return "ShaderFile";
    case PackFileError::Variant::kLegacyLanguageFile:
      return "LegacyLanguageFile";
    case PackFileError::Variant::kCommandFunctionFile:
      return "CommandFunctionFile";
    case PackFileError::Variant::kIoError:
      return "IoError";
  }
  // Without a default case a compiler can warn of an enumerator left out above; a value outside
  // the enum ends here.
  internal_error("Unknown pack file error variant");
}

void check_kind_of_asset_type(AssetType type, PackFileKind kind, std::string_view kind_name) {
  if (asset_type_kind(type) != kind) {
    internal_error("The " + std::string(kind_name) + " kind got a non-" + std::string(kind_name) +
                   " asset type: " + std::string(asset_type_name(type)));
  }
}

std::string PackFileError::debug_text() const {
  std::string out(pack_file_error_variant_name(variant_));
  // The text goes in unescaped, so quotes inside it appear as they are.
  out += "(\"";
  out += text_;
  out += "\")";
  return out;
}

}  // namespace marrowkit

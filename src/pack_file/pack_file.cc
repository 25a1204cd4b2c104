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
  internal_error("Unknown pack file error variant");
}

std::string PackFileError::debug_text() const {
  std::string out(pack_file_error_variant_name(variant_));
  out += "(\"";
  out += text_;
  out += "\")";
  return out;
}

}  // namespace marrowkit

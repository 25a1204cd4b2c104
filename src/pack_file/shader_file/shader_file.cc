/*
 * Joins the whole-file stream to the shader transforms. ShaderFile::process passes its input to a
 * ShaderFileStream, whose base class reads the bytes and then calls either process or read_error.
 * process_shader picks the transform from the settings fixed at construction, and failures of both
 * kinds leave through error_item.
 */
#include "src/pack_file/shader_file/shader_file.h"

#include <string>
#include <utility>
#include <vector>

#include "src/pack_file/shader_file/parser.h"
#include "src/pack_file/shader_file/segment_attempts.h"
#include "src/pack_file/whole_file_stream.h"

namespace marrowkit {
namespace {

class ShaderFileStream final : public WholeFileStream {
 public:
  // Only the reader is moved out of the input here, so the asset type and options read afterwards
  // are still intact.
  explicit ShaderFileStream(PackFileInput<ShaderFileOptions> input)
      : WholeFileStream(std::move(input.reader), input.size_hint),
        settings_{
            .full_shader = input.asset_type != AssetType::kTranslationUnitSegment,
            .strategy = input.options.shader_source_transformation_strategy,
            .is_top_level_shader = input.options.is_top_level_shader,
        } {}

 private:
  PackFileItem process(std::vector<std::uint8_t> content) override {
    // The view points into content, so it must not be used once content is reassigned or moved
    // below.
    const std::string_view source(reinterpret_cast<const char*>(content.data()), content.size());
    auto output = process_shader(settings_, source);
    if (!output) return error_item(output.error());
    // A copy hands the input on as it is; printed text takes its storage.
    if (output->text) content.assign(output->text->begin(), output->text->end());
    return PackFileChunk{std::string(output->status), SharedBytes(std::move(content))};
  }

  PackFileItem read_error(IoError error) override {
    return error_item(ShaderFileError(std::move(error)));
  }

  static PackFileItem error_item(const ShaderFileError& error) {
    return PackFileError(PackFileError::Variant::kShaderFile, error.text());
  }

  ShaderSettings settings_;
};

}  // namespace

std::expected<ShaderOutput, ShaderFileError> process_shader(const ShaderSettings& settings, std::string_view source) {
  if (settings.full_shader) {
    return transform_shader(source, kShaderParseOptions, settings.is_top_level_shader.value_or(true),
                            settings.strategy);
  }
  auto whole = transform_shader(source, kShaderParseOptions, false, settings.strategy);
  if (whole) return whole;
  return transform_segment_fragment(source, kShaderParseOptions, settings.strategy);
}

ShaderFile::ShaderFile(PackFileInput<ShaderFileOptions> input) : input_(std::move(input)) {
  check_kind_of_asset_type(input_.asset_type, PackFileKind::kShader, "shader");
}

// Moves input_ out, so a ShaderFile can give one stream only.
OptimizedPackFile ShaderFile::process() && {
  return OptimizedPackFile{std::make_unique<ShaderFileStream>(std::move(input_)), std::nullopt, false};
}

}  // namespace marrowkit

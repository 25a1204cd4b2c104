// ShaderFile: the pack-file kind of GLSL shaders: VertexShader and
// FragmentShader (full shaders) and TranslationUnitSegment (the files that
// `#moj_import` includes). It reads the whole file and yields one chunk,
// the minified or prettified source ("Minified", "Prettified") or the file
// unchanged ("Validated and copied"), or one error, and ends.
//
// A full shader goes through transform_shader (shader_transform.h) with
// main required unless is_top_level_shader is false. A segment never
// requires main; when it is no translation unit it gets the second chance
// of transform_segment_fragment (segment_attempts.h), and only that
// chance's error (or an encoding error) is reported.
#ifndef MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_FILE_H_

#include <expected>
#include <optional>
#include <string_view>

#include "src/options/file_options.h"
#include "src/pack_file/pack_file.h"
#include "src/pack_file/shader_file/shader_file_error.h"
#include "src/pack_file/shader_file/shader_transform.h"

namespace marrowkit {

struct ShaderSettings {
  // VertexShader or FragmentShader rather than TranslationUnitSegment.
  bool full_shader = true;
  ShaderSourceTransformationStrategy strategy = ShaderSourceTransformationStrategy::kMinify;
  // Unset counts as true.
  std::optional<bool> is_top_level_shader;
};

// One file's bytes, handled as `settings` say.
std::expected<ShaderOutput, ShaderFileError> process_shader(const ShaderSettings& settings, std::string_view source);

class ShaderFile {
 public:
  // The asset type is one of the shader kind's.
  explicit ShaderFile(PackFileInput<ShaderFileOptions> input);

  // The stream over the file, with no canonical extension and is_compressed
  // false. Reads nothing.
  OptimizedPackFile process() &&;

 private:
  PackFileInput<ShaderFileOptions> input_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_SHADER_FILE_SHADER_FILE_H_

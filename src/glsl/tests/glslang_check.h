// Helpers of the tests that check printed shaders with glslangValidator:
// the stage of a shader file, its `#moj_import` lines replaced by the files
// they name (glslang knows no such directive), and one validation with the
// intermediate tree it prints, positions stripped.
#ifndef MARROWKIT_SRC_GLSL_TESTS_GLSLANG_CHECK_H_
#define MARROWKIT_SRC_GLSL_TESTS_GLSLANG_CHECK_H_

#include <filesystem>
#include <optional>
#include <string>

#include "testing/temp_dir.h"

namespace marrowkit::glsl::support {

// Whether glslangValidator can be run.
bool have_glslang();

// glslangValidator's name for the stage of a shader file ("vert", "frag",
// "geom"), by its extension, or by "vertex" or "fragment" in the name of a
// .glsl file; nullopt for a file that is no stage of its own.
std::optional<std::string> stage_of(const std::filesystem::path& path);

// `text` with every `#moj_import` line replaced by the file it names: <PATH>
// below `include_root`, "PATH" beside the including file in `directory`.
// Imports nest up to eight deep.
std::string inline_imports(const std::string& text, const std::filesystem::path& directory,
                           const std::filesystem::path& include_root, int depth = 0);

struct Validation {
  bool accepted = false;
  // The intermediate tree when accepted, positions and warnings stripped;
  // a "Sequence" with one child is read as that child, as the compact
  // preset drops such braces.
  std::string tree;
  // What glslangValidator printed.
  std::string log;
};

// Writes `source` to `dir`/`name`.`stage` and validates it as that stage.
Validation validate(const testing::TempDir& dir, const std::string& name, const std::string& stage,
                    const std::string& source);

}  // namespace marrowkit::glsl::support

#endif  // MARROWKIT_SRC_GLSL_TESTS_GLSLANG_CHECK_H_

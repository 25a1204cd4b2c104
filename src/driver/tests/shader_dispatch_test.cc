// Shaders of a pack reach the shader kind: full shaders and include
// segments, the default options and a pattern's.
#include <gtest/gtest.h>

#include "src/driver/run_driver.h"
#include "src/driver/tests/driver_test_support.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

// The files take three routes. No pattern names a.vsh or b.fsh, so both run under the default
// options, yet one is minified and the other copied; c.glsl is prettified through the pattern
// below.
TEST(ShaderDispatch, ShadersAreMinifiedPrettifiedOrCopiedByTheirOptions) {
  testing::TempDir dir;
  const auto pack = dir.mkdir("pack");
  // Held in a variable because the archive entry is compared with it byte for byte.
  const std::string cutout =
      "#version 150\nuniform sampler2D s;\nout vec4 c;\nvoid main() {\n    c = texture(s, vec2(0.0));\n"
      "#ifdef ALPHA_CUTOUT\n    if (c.a < ALPHA_CUTOUT) {\n        discard;\n    }\n#endif\n}\n";
  dir.write("pack/assets/minecraft/shaders/core/a.vsh",
            "#version 150\nvoid main() {\n    gl_Position = vec4(0.0);\n}\n");
  dir.write("pack/assets/minecraft/shaders/core/b.fsh", cutout);
  dir.write("pack/assets/minecraft/shaders/include/c.glsl", "float f() {\n  return 1.0;\n}\n");

  PressleOptions options = testing::test_options(pack, dir.path() / "out.zip");
  // The "*" stands for one path component and the "**" for everything below include, so neither
  // core shader is matched.
  options.file_options = {
      {"assets/*/shaders/include/**",
       ShaderFileOptions{.shader_source_transformation_strategy = ShaderSourceTransformationStrategy::kPrettify,
                         .is_top_level_shader = std::nullopt}},
  };
  const auto outcome = testing::run_collecting(std::move(options));
  // A failed run ends the test here with its error text, before the archive is read.
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().text();

  const auto processed = testing::processed_by_path(outcome.notifications);
  EXPECT_EQ(processed.at("assets/minecraft/shaders/core/a.vsh").status, "Minified");
  EXPECT_EQ(processed.at("assets/minecraft/shaders/core/b.fsh").status, "Validated and copied");
  EXPECT_EQ(processed.at("assets/minecraft/shaders/include/c.glsl").status, "Prettified");
  const auto entries = testing::zip_entries(dir.path() / "out.zip");
  // The line break after the version directive stays, since a directive ends with its line.
  EXPECT_EQ(entries.at("assets/minecraft/shaders/core/a.vsh"), "#version 150\nvoid main(){gl_Position=vec4(0.);}");
  EXPECT_EQ(entries.at("assets/minecraft/shaders/core/b.fsh"), cutout);
  // Two spaces of indentation become four, and the final line break goes.
  EXPECT_EQ(entries.at("assets/minecraft/shaders/include/c.glsl"), "float f() {\n    return 1.0;\n}");
}

}  // namespace
}  // namespace marrowkit

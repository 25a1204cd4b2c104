/*
 * Checks, path by path, which texture locations pixel_size_read_at_path accepts; the paths are
 * only compared as text, so no files are needed.
 */
#include "src/pack_file/png_file/texture_pixel_size.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace marrowkit {
namespace {

TEST(TexturePixelSize, ColormapsAndFontSheetsKeepTheirSize) {
  // The rejected paths are near misses: colormap.png as a file rather than a folder, a folder in
  // between, a capital letter, a prefix before assets, and an empty second component.
  const std::pair<std::string, bool> cases[] = {
      {"assets/minecraft/textures/colormap/grass.png", true},
      {"assets/mypack/textures/colormap/custom/deep/water.png", true},
      {"assets/minecraft/textures/font/ascii.png", true},
      {"assets/minecraft/optifine/colormap/swampgrass.png", true},
      {"assets/minecraft/mcpatcher/colormap/pine.png", true},
      {"assets/minecraft/textures/block/stone.png", false},
      {"assets/minecraft/textures/colormap.png", false},
      {"assets/minecraft/textures/gui/font/ascii.png", false},
      {"assets/minecraft/optifine/ctm/colormap/glass.png", false},
      {"assets/minecraft/optifine/font/ascii.png", false},
      {"assets/minecraft/textures/Colormap/grass.png", false},
      {"pack/assets/minecraft/textures/colormap/grass.png", false},
      {"assets//textures/colormap/grass.png", false},
  };
  // The path is streamed so that a failure names its row.
  for (const auto& [path, kept] : cases) EXPECT_EQ(pixel_size_read_at_path(path), kept) << path;
}

}  // namespace
}  // namespace marrowkit

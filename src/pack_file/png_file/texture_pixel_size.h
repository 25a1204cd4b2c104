// Textures whose pixel size the game reads, and which the PNG kind must
// therefore never shrink, even when they hold a single colour:
//
// - colormaps (assets/<namespace>/textures/colormap/, and OptiFine's
//   optifine/colormap/ with its older name mcpatcher/colormap/), which the
//   game reads as a table indexed by pixel position;
// - font sheets (assets/<namespace>/textures/font/), whose glyph size the
//   game derives from the image size;
// - any texture with a metadata file beside it (<name>.png.mcmeta, or the
//   .mcmetac form stored as one), whose animation frames or other settings
//   are given in pixels.
#ifndef MARROWKIT_SRC_PACK_FILE_PNG_FILE_TEXTURE_PIXEL_SIZE_H_
#define MARROWKIT_SRC_PACK_FILE_PNG_FILE_TEXTURE_PIXEL_SIZE_H_

#include <array>
#include <string_view>

namespace marrowkit {

// What a texture's metadata file adds to the texture's own name.
inline constexpr std::array<std::string_view, 2> kTextureMetadataSuffixes = {".mcmeta", ".mcmetac"};

// Whether `relative_path` (pack-relative, "/"-separated) lies where the
// game reads a texture's pixel size: a colormap or a font sheet.
bool pixel_size_read_at_path(std::string_view relative_path);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PNG_FILE_TEXTURE_PIXEL_SIZE_H_

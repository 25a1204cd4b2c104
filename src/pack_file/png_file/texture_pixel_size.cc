#include "src/pack_file/png_file/texture_pixel_size.h"

namespace marrowkit {
namespace {

// The first component of `path` and what follows its "/", or the whole
// path and nothing.
std::string_view take_component(std::string_view& path) {
  const std::size_t slash = path.find('/');
  const std::string_view component = path.substr(0, slash);
  path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  return component;
}

}  // namespace

bool pixel_size_read_at_path(std::string_view relative_path) {
  std::string_view rest = relative_path;
  if (take_component(rest) != "assets" || take_component(rest).empty()) return false;
  const std::string_view root = take_component(rest);
  const std::string_view folder = take_component(rest);
  if (rest.empty()) return false;  // the folder itself holds the texture
  if (root == "textures") return folder == "colormap" || folder == "font";
  return (root == "optifine" || root == "mcpatcher") && folder == "colormap";
}

}  // namespace marrowkit

/*
 * Cuts the path at the end of the last component's stem and appends the new extension, so
 * "a.b/c.d.wav" with "ogg" becomes "a.b/c.d.ogg".
 */
#include "src/pack_file/entry_name.h"

namespace marrowkit {

std::string entry_name(std::string_view relative_path, std::optional<std::string_view> canonical_extension) {
  if (!canonical_extension) return std::string(relative_path);
  const std::size_t slash = relative_path.rfind('/');
  const std::size_t component_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view component = relative_path.substr(component_start);
  const std::size_t dot = component.rfind('.');
  // Without the last test, ".." would be cut at its second dot, leaving "." as the stem.
  const bool whole_stem = dot == std::string_view::npos || dot == 0 || component == "..";
  const std::size_t stem_end = component_start + (whole_stem ? component.size() : dot);

  std::string name(relative_path.substr(0, stem_end));
  name += '.';
  name += *canonical_extension;
  return name;
}

}  // namespace marrowkit

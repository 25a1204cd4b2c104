/*
 * Turns an extension behavior into its GLSL word by indexing a table kept in enumerator order.
 */
#include "src/glsl/directive.h"

#include <array>

namespace marrowkit::glsl {

std::string_view extension_behavior_name(ExtensionBehavior behavior) {
  static constexpr std::array<std::string_view, 4> kNames = {"require", "enable", "warn", "disable"};
  return kNames[static_cast<std::size_t>(behavior)];
}

}  // namespace marrowkit::glsl

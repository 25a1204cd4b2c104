/*
 * Builds help links from the base set at build time and a topic, which is inserted without
 * escaping.
 */
#include "src/util/help_link.h"

#include "src/util/build_config.h"

namespace marrowkit {

std::string_view help_base() {
  return MARROWKIT_BUILD_HELP_BASE;
}

std::string help_link(std::string_view topic) {
  std::string link = "<";
  link += help_base();
  link += '/';
  link += topic;
  link += '>';
  return link;
}

}  // namespace marrowkit

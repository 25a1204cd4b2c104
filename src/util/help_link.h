// Links to the help pages that ship with the program: "<" base "/" topic ">".
#ifndef MARROWKIT_SRC_UTIL_HELP_LINK_H_
#define MARROWKIT_SRC_UTIL_HELP_LINK_H_

#include <string>
#include <string_view>

namespace marrowkit {

// The help base this build was configured with (MARROWKIT_HELP_BASE).
std::string_view help_base();

// "<" + help_base() + "/" + topic + ">".
std::string help_link(std::string_view topic);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_HELP_LINK_H_

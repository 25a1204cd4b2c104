// Reading an options file: TOML text in, PressleOptions or OptionsError out.
// The top level holds `pack_directory` (required), the global option keys,
// and any other key as a path pattern with its per-file options; keys are
// matched exactly. Patterns keep the options file's order.
#ifndef MARROWKIT_SRC_OPTIONS_OPTIONS_READER_H_
#define MARROWKIT_SRC_OPTIONS_OPTIONS_READER_H_

#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/options/global_options.h"
#include "src/util/system_info.h"

namespace marrowkit {

// Why an options text was rejected. `path` names the failing value; only
// the value of `pack_directory` has one, every other failure (TOML syntax,
// a missing `pack_directory`, global and per-file options) has none.
// text() is what users see.
struct OptionsError {
  std::string path;
  std::string message;

  // `message` alone when `path` is empty, else path + ": " + message.
  std::string text() const {
    return path.empty() ? message : path + ": " + message;
  }
};

// Reads an options text (UTF-8; a leading byte order mark is skipped). The
// machine-derived defaults come from `system_info`.
std::expected<PressleOptions, OptionsError> deserialize_pressle_options(
    std::string_view text, const SystemInfo& system_info = query_system_facts);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_OPTIONS_OPTIONS_READER_H_

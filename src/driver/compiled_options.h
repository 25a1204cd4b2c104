// CompiledOptions: a run's options together with the glob set of the
// `file_options` patterns (pattern i is the i-th entry of file_options,
// in the options file's order). Built once by run, after the pack metadata
// step settled the quirk set, and shared read-only by every task.
#ifndef MARROWKIT_SRC_DRIVER_COMPILED_OPTIONS_H_
#define MARROWKIT_SRC_DRIVER_COMPILED_OPTIONS_H_

#include "src/glob/glob_set.h"
#include "src/options/global_options.h"

namespace marrowkit {

struct CompiledOptions {
  PressleOptions options;
  GlobSet file_patterns;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_COMPILED_OPTIONS_H_

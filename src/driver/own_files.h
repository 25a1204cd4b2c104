// The run's own files, which are never pack files: the output file (when
// it exists as a regular file, with the links of its path followed) and the
// temporary files the run makes beside it and in the temporary directory.
// The walk of the pack leaves them out, so that an output file inside the
// pack directory is not read back as input by the next run.
#ifndef MARROWKIT_SRC_DRIVER_OWN_FILES_H_
#define MARROWKIT_SRC_DRIVER_OWN_FILES_H_

#include <filesystem>

#include "src/vfs/file_walk.h"

namespace marrowkit {

// Looks the files up now; what cannot be looked up is left out of the
// exclusions.
WalkExclusions own_files(const std::filesystem::path& output_file_path);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_OWN_FILES_H_

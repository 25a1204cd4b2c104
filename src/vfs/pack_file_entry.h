// PackFileEntry: one file found by the walk of the pack directory: its
// path relative to the pack directory and the full path the walk formed
// (the pack directory path joined with each component below it).
#ifndef MARROWKIT_SRC_VFS_PACK_FILE_ENTRY_H_
#define MARROWKIT_SRC_VFS_PACK_FILE_ENTRY_H_

#include <filesystem>

#include "src/vfs/relative_path.h"

namespace marrowkit {

struct PackFileEntry {
  RelativePath relative_path;
  std::filesystem::path file_path;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_VFS_PACK_FILE_ENTRY_H_

// PackFileEntry: one file found by the walk of the pack directory: its
// path relative to the pack directory, the full path the walk formed (the
// pack directory path joined with each component below it), and the open
// directory it was found in with its name there, through which it is
// opened, so that neither the depth nor the length of the full path limits
// which files can be read.
#ifndef MARROWKIT_SRC_VFS_PACK_FILE_ENTRY_H_
#define MARROWKIT_SRC_VFS_PACK_FILE_ENTRY_H_

#include <filesystem>
#include <memory>
#include <string>

#include "src/vfs/directory_handle.h"
#include "src/vfs/relative_path.h"

namespace marrowkit {

struct PackFileEntry {
  RelativePath relative_path;
  // For messages; opening goes through `directory`.
  std::filesystem::path file_path;
  // Null only for an entry made without a walk: it is opened by file_path.
  std::shared_ptr<const DirectoryHandle> directory;
  // The file's name in `directory`.
  std::string name;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_VFS_PACK_FILE_ENTRY_H_

// Temporary: TemporaryStandInFile takes the place of the pack-file kinds
// that are not built yet: PNG textures, audio and shaders. It copies the
// file unchanged, one chunk per read with the status "Copied", keeps the
// file's name (no canonical extension) and carries the compressed flag of
// the kind it stands in for. Remove a kind from it as that kind arrives,
// and this file with the last one.
#ifndef MARROWKIT_SRC_PACK_FILE_TEMPORARY_STAND_IN_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_TEMPORARY_STAND_IN_FILE_H_

#include "src/pack_file/pack_file.h"
#include "src/vfs/os_fs.h"

namespace marrowkit {

class TemporaryStandInFile {
 public:
  TemporaryStandInFile(OpenedFile file, bool is_compressed) : file_(std::move(file)), is_compressed_(is_compressed) {}

  // Reads nothing.
  OptimizedPackFile process() &&;

 private:
  OpenedFile file_;
  bool is_compressed_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_TEMPORARY_STAND_IN_FILE_H_

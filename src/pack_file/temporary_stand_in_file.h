// Temporary: TemporaryStandInFile takes the place of the pack-file kinds
// that are not built yet: audio and shaders. It copies the file
// unchanged, one chunk per read with the status "Copied", keeps the file's
// name (no canonical extension) and carries the compressed flag of the
// kind it stands in for (audio output is compressed). Remove a
// kind from it as that kind arrives, and this file with the last one.
#ifndef MARROWKIT_SRC_PACK_FILE_TEMPORARY_STAND_IN_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_TEMPORARY_STAND_IN_FILE_H_

#include <memory>
#include <utility>

#include "src/pack_file/asset_type.h"
#include "src/pack_file/pack_file.h"
#include "src/util/byte_reader.h"

namespace marrowkit {

class TemporaryStandInFile {
 public:
  // The asset type is one of the audio or shader kinds'.
  template <typename Options>
  explicit TemporaryStandInFile(PackFileInput<Options> input)
      : reader_(std::move(input.reader)), kind_(asset_type_kind(input.asset_type)) {}

  // Reads nothing.
  OptimizedPackFile process() &&;

 private:
  std::unique_ptr<ByteReader> reader_;
  PackFileKind kind_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_TEMPORARY_STAND_IN_FILE_H_

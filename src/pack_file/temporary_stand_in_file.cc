#include "src/pack_file/temporary_stand_in_file.h"

#include <memory>

#include "src/pack_file/passthrough_file.h"

namespace marrowkit {

OptimizedPackFile TemporaryStandInFile::process() && {
  return OptimizedPackFile{
      .optimized_data = std::make_unique<PassthroughFileStream>(std::move(file_.reader), "Copied"),
      .canonical_extension = std::nullopt,
      .is_compressed = is_compressed_,
  };
}

}  // namespace marrowkit

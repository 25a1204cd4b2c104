/*
 * Hands the reader over to a pass-through stream once the kind has proved to be audio or shader;
 * that spends the object, hence the rvalue-only process().
 */
#include "src/pack_file/temporary_stand_in_file.h"

#include "src/pack_file/passthrough_file.h"
#include "src/util/internal_error.h"

namespace marrowkit {

OptimizedPackFile TemporaryStandInFile::process() && {
  if (kind_ != PackFileKind::kAudio && kind_ != PackFileKind::kShader) {
    internal_error("The stand-in kind got an asset type of a built kind");
  }
  return OptimizedPackFile{
      .optimized_data = std::make_unique<PassthroughFileStream>(std::move(reader_), "Copied"),
      .canonical_extension = std::nullopt,
      .is_compressed = kind_ != PackFileKind::kShader,
  };
}

}  // namespace marrowkit

// PngFile: the pack-file kind of textures (PackIcon to GenericTexture).
// The stream reads the whole file, runs process_png_image on it once the
// input has ended, and yields exactly one item: a chunk with the PNG bytes
// to store and their status, or the error of the PngFile variant. The
// output keeps the file's name and counts as compressed.
#ifndef MARROWKIT_SRC_PACK_FILE_PNG_FILE_PNG_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_PNG_FILE_PNG_FILE_H_

#include "src/options/file_options.h"
#include "src/pack_file/pack_file.h"

namespace marrowkit {

class PngFile {
 public:
  // The asset type is one of the PNG kind's; the size hint is the read
  // buffer's initial capacity.
  explicit PngFile(PackFileInput<PngFileOptions> input);

  // The stream over the file; reads nothing yet.
  OptimizedPackFile process() &&;

 private:
  PackFileInput<PngFileOptions> input_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PNG_FILE_PNG_FILE_H_

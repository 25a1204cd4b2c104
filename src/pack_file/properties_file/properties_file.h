// PropertiesFile: the pack-file kind of Java properties files (windows-1252
// text, as java.util.Properties reads them). The whole file is read, a
// leading UTF-8 byte order mark skipped and the rest parsed. Minifying
// rewrites the pairs, in file order and duplicates included, as escaped
// "key=value" lines ended by LF, with comments, blank lines and
// continuations gone; otherwise the parse only validates and the bytes
// after the byte order mark are copied unchanged. The stream yields exactly
// one item, the chunk or the error.
#ifndef MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_PROPERTIES_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_PROPERTIES_FILE_H_

#include "src/options/file_options.h"
#include "src/pack_file/pack_file.h"

namespace marrowkit {

class PropertiesFile {
 public:
  // The size hint is the read buffer's initial capacity.
  explicit PropertiesFile(PackFileInput<PropertiesFileOptions> input) : input_(std::move(input)) {}

  // The stream over the file; reads nothing yet.
  OptimizedPackFile process() &&;

 private:
  PackFileInput<PropertiesFileOptions> input_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_PROPERTIES_FILE_H_

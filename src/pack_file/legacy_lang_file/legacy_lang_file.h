// LegacyLanguageFile: the pack-file kind of the translation files of older
// game versions, one "key=value" entry per line. Every entry is checked: it
// needs a "=", its key (the exact bytes before the first "=") must not
// repeat, and every "%" of its value must belong to a Java format
// specifier. Minifying drops comment lines (first byte "#") and blank
// lines; kept lines are never changed, except that a byte order mark at the
// start of line 1 can be removed. The stream yields one chunk per kept line,
// an error item per rejected line (reading goes on), and a "Error while
// reading a line" item after which it ends.
#ifndef MARROWKIT_SRC_PACK_FILE_LEGACY_LANG_FILE_LEGACY_LANG_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_LEGACY_LANG_FILE_LEGACY_LANG_FILE_H_

#include <cstddef>

#include "src/options/file_options.h"
#include "src/pack_file/pack_file.h"

namespace marrowkit {

class LegacyLanguageFile {
 public:
  // Longest accepted line, in bytes with the CR that ends it, if any.
  static constexpr std::size_t kMaxLineLength = 16 * 1024;

  explicit LegacyLanguageFile(PackFileInput<LegacyLanguageFileOptions> input) : input_(std::move(input)) {}

  // The stream over the file; reads nothing yet.
  OptimizedPackFile process() &&;

 private:
  PackFileInput<LegacyLanguageFileOptions> input_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LEGACY_LANG_FILE_LEGACY_LANG_FILE_H_

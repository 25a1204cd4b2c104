// FileSystem: where a Preprocessor reads the targets of `#moj_import`. The
// preprocessor never opens files itself; the caller decides what a path
// means (ImportPlaceholderFileSystem serves a placeholder for each).
#ifndef MARROWKIT_SRC_GLSL_FILE_SYSTEM_H_
#define MARROWKIT_SRC_GLSL_FILE_SYSTEM_H_

#include <expected>
#include <string>
#include <string_view>

namespace marrowkit::glsl {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The canonical form of a resolved path: equal forms name one file, whose
  // text is read once per parse. An error is a message for the user.
  virtual std::expected<std::string, std::string> canonicalize(std::string_view path) = 0;
  // Whether a resolved path names a file.
  virtual bool exists(std::string_view path) = 0;
  // The text of the file at a canonical path.
  virtual std::expected<std::string, std::string> read(std::string_view canonical_path) = 0;
};

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_FILE_SYSTEM_H_

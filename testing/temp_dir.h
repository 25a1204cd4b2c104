// TempDir: a fresh directory under the temporary directory, removed with
// everything below it (links are not followed) on destruction. Optionally
// TMPDIR points at it meanwhile, so that what the code under test spools
// lands there and can be looked at.
#ifndef MARROWKIT_TESTING_TEMP_DIR_H_
#define MARROWKIT_TESTING_TEMP_DIR_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrowkit::testing {

class TempDir {
 public:
  // Throws std::runtime_error when no directory can be made. With
  // `as_tmpdir`, TMPDIR names the directory until it is removed, and is
  // then restored.
  explicit TempDir(bool as_tmpdir = false);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const {
    return path_;
  }

  // Writes `contents` to `relative` below the directory, creating the
  // directories on the way; returns the file's full path.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view contents = {}) const;
  // Creates `relative` below the directory with its parents; returns its
  // full path.
  std::filesystem::path mkdir(const std::filesystem::path& relative) const;
  // The names of the directory's own entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
  bool as_tmpdir_;
  std::optional<std::string> previous_tmpdir_;
};

}  // namespace marrowkit::testing

#endif  // MARROWKIT_TESTING_TEMP_DIR_H_

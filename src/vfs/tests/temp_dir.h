// TempDir: a fresh directory under the temporary directory for one test,
// removed with everything below it (links are not followed) at the end.
#ifndef MARROWKIT_SRC_VFS_TESTS_TEMP_DIR_H_
#define MARROWKIT_SRC_VFS_TESTS_TEMP_DIR_H_

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace marrowkit::testing {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/marrowkit-test-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  // Writes `contents` to `relative` below the directory, creating the
  // directories on the way; returns the file's full path.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view contents = {}) const {
    const std::filesystem::path full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return full;
  }
  std::filesystem::path mkdir(const std::filesystem::path& relative) const {
    const std::filesystem::path full = path_ / relative;
    std::filesystem::create_directories(full);
    return full;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace marrowkit::testing

#endif  // MARROWKIT_SRC_VFS_TESTS_TEMP_DIR_H_

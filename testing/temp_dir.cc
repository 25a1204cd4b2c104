/*
 * Manages a scratch directory for one test: the constructor creates it, the helpers fill and list
 * it, and the destructor removes it. With as_tmpdir_ the previous TMPDIR is saved and put back, so
 * nested objects must be destroyed in reverse order.
 */
#include "testing/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace marrowkit::testing {

TempDir::TempDir(bool as_tmpdir) : as_tmpdir_(as_tmpdir) {
  std::string pattern = (std::filesystem::temp_directory_path() / "marrowkit-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has replaced the X's in `pattern` in place, so the path is taken only now.
  path_ = pattern;
  if (as_tmpdir_) {
    if (const char* previous = std::getenv("TMPDIR")) previous_tmpdir_ = previous;
    ::setenv("TMPDIR", path_.c_str(), 1);
  }
}

TempDir::~TempDir() {
  if (as_tmpdir_) {
    // No saved value means TMPDIR was unset before, which differs from being empty, so it is unset
    // again.
    if (previous_tmpdir_) {
      ::setenv("TMPDIR", previous_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::filesystem::path& relative, std::string_view contents) const {
  // `relative` must not be absolute, as operator/ would then drop path_.
  const std::filesystem::path full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return full;
}

std::filesystem::path TempDir::mkdir(const std::filesystem::path& relative) const {
  const std::filesystem::path full = path_ / relative;
  std::filesystem::create_directories(full);
  return full;
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace marrowkit::testing

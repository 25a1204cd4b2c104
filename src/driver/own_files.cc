/*
 * Identifies the output file and the directories of temporary files by device and inode, so the
 * walk can recognise them under another path or link. Each lookup stands alone: one that fails
 * adds nothing and does not stop the others.
 */
#include "src/driver/own_files.h"

#include <sys/stat.h>

#include <optional>

#include "src/pressle_zip/output_file_replacement.h"
#include "src/pressle_zip/temporary_file.h"

namespace marrowkit {
namespace {

// The identity of `path` (links followed) when it is of the type `type`.
std::optional<FileIdentity> identity_of(const std::filesystem::path& path, mode_t type) {
  struct stat metadata;
  // The whole type field is compared, so an output path that leads to a device or a pipe gives no
  // identity.
  if (::stat(path.c_str(), &metadata) != 0 || (metadata.st_mode & S_IFMT) != type) return std::nullopt;
  return FileIdentity{.device = metadata.st_dev, .inode = metadata.st_ino};
}

}  // namespace

WalkExclusions own_files(const std::filesystem::path& output_file_path) {
  WalkExclusions exclusions;
  exclusions.is_temporary_file_name = is_temporary_file_name;
  if (const auto target = output_target(output_file_path)) {
    exclusions.output_file = identity_of(*target, S_IFREG);
    const std::filesystem::path parent = target->parent_path();
    // A bare name such as "out.zip" has an empty parent path, which stat cannot look up, so the
    // current directory is named instead.
    if (const auto directory = identity_of(parent.empty() ? "." : parent, S_IFDIR)) {
      exclusions.temporary_file_directories.push_back(*directory);
    }
  }
  if (const auto directory = identity_of(temporary_directory(), S_IFDIR)) {
    exclusions.temporary_file_directories.push_back(*directory);
  }
  return exclusions;
}

}  // namespace marrowkit

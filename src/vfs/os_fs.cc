#include "src/vfs/os_fs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "src/util/file_io.h"
#include "src/util/file_reader.h"

namespace marrowkit {
namespace {

std::expected<OpenedFile, IoError> opened(std::expected<RegularFile, IoError> file) {
  if (!file) return std::unexpected(std::move(file.error()));
  // The size and time come from the query made before the open.
  const struct stat& metadata = file->metadata;
  OpenedFile result;
  result.reader = std::make_unique<FileReader>(std::move(file->fd));
  result.size_hint = static_cast<std::uint64_t>(metadata.st_size);
  result.modification_time = unix_time_to_ticks_since_1601(metadata.st_mtim.tv_sec, metadata.st_mtim.tv_nsec);
  return result;
}

}  // namespace

std::expected<OpenedFile, IoError> OsFilesystem::open(const std::filesystem::path& path) const {
  return opened(open_regular_file(path));
}

std::expected<OpenedFile, IoError> OsFilesystem::open_with_metadata(const PackFileEntry& entry) const {
  if (!entry.directory) return open(entry.file_path);
  return opened(open_regular_file_at(entry.directory->fd(), entry.name.c_str()));
}

bool OsFilesystem::exists_beside(const PackFileEntry& entry, std::string_view suffix) const {
  if (!entry.directory) {
    std::error_code error;
    std::filesystem::path path = entry.file_path;
    path += suffix;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
  }
  const std::string name = entry.name + std::string(suffix);
  struct stat metadata {};
  return ::fstatat(entry.directory->fd(), name.c_str(), &metadata, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace marrowkit

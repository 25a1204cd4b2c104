#include "src/vfs/os_fs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "src/vfs/file_reader.h"
#include "src/vfs/unique_fd.h"

namespace marrowkit {
namespace {

// Why a file of this type is refused.
IoError not_a_regular_file(mode_t mode) {
  if (S_ISDIR(mode)) return IoError::from_errno(EISDIR);
  return IoError::custom(IoErrorKind::kInvalidInput, "The path does not refer to a regular file");
}

}  // namespace

std::expected<OpenedFile, IoError> OsFilesystem::open(const std::filesystem::path& path) const {
  // The size and time come from this query, made before the open.
  struct stat metadata;
  if (::stat(path.c_str(), &metadata) != 0) return std::unexpected(IoError::last_os_error());
  if (!S_ISREG(metadata.st_mode)) return std::unexpected(not_a_regular_file(metadata.st_mode));

  // O_NONBLOCK: should the path have become a FIFO since the query, the
  // open must not wait for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return std::unexpected(IoError::last_os_error());
  struct stat opened;
  if (::fstat(fd.get(), &opened) != 0) return std::unexpected(IoError::last_os_error());
  if (!S_ISREG(opened.st_mode)) return std::unexpected(not_a_regular_file(opened.st_mode));
  // Reads of a regular file are blocking ones from here on.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(IoError::last_os_error());
  }

  OpenedFile file;
  file.reader = std::make_unique<FileReader>(std::move(fd));
  file.size_hint = static_cast<std::uint64_t>(metadata.st_size);
  file.modification_time = unix_time_to_ticks_since_1601(metadata.st_mtim.tv_sec, metadata.st_mtim.tv_nsec);
  return file;
}

}  // namespace marrowkit

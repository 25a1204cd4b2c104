// FileIdentity: a file or directory as the system tells them apart, by its
// device and inode numbers.
#ifndef MARROWKIT_SRC_VFS_FILE_IDENTITY_H_
#define MARROWKIT_SRC_VFS_FILE_IDENTITY_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <expected>

#include "src/util/io_error.h"

namespace marrowkit {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

inline FileIdentity identity_of(const struct stat& metadata) {
  return {.device = metadata.st_dev, .inode = metadata.st_ino};
}

// The identity of the open file `fd` (an O_PATH descriptor too).
inline std::expected<FileIdentity, IoError> identity_of_fd(int fd) {
  struct stat metadata;
  if (::fstat(fd, &metadata) != 0) return std::unexpected(IoError::last_os_error());
  return identity_of(metadata);
}

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_VFS_FILE_IDENTITY_H_

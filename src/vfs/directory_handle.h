// DirectoryHandle: one open directory of the pack. The walk lists it and
// opens what lies in it relative to it; every entry found in it shares it,
// so that a file is opened relative to its directory whatever the length of
// its whole path. The descriptor is closed with the last owner.
//
// Listing (readdir) is the walk's alone; fd() may be used from any thread
// at the same time, for the *at() calls, which leave the listing's
// position alone.
#ifndef MARROWKIT_SRC_VFS_DIRECTORY_HANDLE_H_
#define MARROWKIT_SRC_VFS_DIRECTORY_HANDLE_H_

#include <dirent.h>

#include <memory>
#include <utility>

#include "src/util/unique_fd.h"

namespace marrowkit {

class DirectoryHandle {
 public:
  // A directory being listed; takes the stream.
  explicit DirectoryHandle(DIR* listing) : listing_(listing) {}
  // A directory only opened in.
  explicit DirectoryHandle(UniqueFd fd) : fd_(std::move(fd)) {}

  int fd() const {
    return listing_ ? ::dirfd(listing_.get()) : fd_.get();
  }
  // The stream, null for a handle that only opens.
  DIR* listing() const {
    return listing_.get();
  }

 private:
  struct Closer {
    void operator()(DIR* dir) const {
      ::closedir(dir);
    }
  };
  std::unique_ptr<DIR, Closer> listing_;
  UniqueFd fd_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_VFS_DIRECTORY_HANDLE_H_

// Symbolic links of a pack: where one leads, and whether that lies inside
// the pack directory. A pack may come from anyone, so a link is followed
// only to something inside it; the pack directory itself may be reached
// through links, its path being the user's.
//
// Inside is decided on open descriptors, never on a path that could change
// between the check and the use:
// - a directory is opened (links followed) and then found inside by going
//   up through ".." from it until a directory known to be inside (one of the
//   walk's directories, the pack directory among them) or the root of the
//   file system;
// - a link to anything else is followed hop by hop, each hop's directory
//   opened, down to a name that is no link in an open directory, and that
//   directory is looked at in the same way. The file is later opened as that
//   name in that directory without following links, so that a link put in
//   its place meanwhile is refused, not followed.
// Absolute links and links through ".." count by where they end, so does a
// link whose way leaves the pack and comes back. What costs more than the
// walk's usual calls is done for links only.
#ifndef MARROWKIT_SRC_VFS_PACK_LINKS_H_
#define MARROWKIT_SRC_VFS_PACK_LINKS_H_

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "src/util/io_error.h"
#include "src/util/unique_fd.h"
#include "src/vfs/file_identity.h"

namespace marrowkit {

// Whether a directory is one known to lie inside the pack directory.
using KnownInside = std::function<bool(const FileIdentity& directory)>;

// Whether the open directory `fd`, whose identity is `identity`, lies
// inside: it or a directory above it is known inside.
std::expected<bool, IoError> lies_inside(int fd, FileIdentity identity, const KnownInside& known_inside);

// Where a link to a file leads: `name`, which is no link (or "." for a link
// that turned out to lead to a directory), in `directory`.
struct LinkTarget {
  UniqueFd directory;  // O_PATH
  FileIdentity directory_identity;
  std::string name;
};

// Follows the link `name` of the open directory `directory_fd` hop by hop,
// at most 40 of them as the system does, to a name that is no link. The
// errors are the system's, a hop too many the ELOOP one.
std::expected<LinkTarget, IoError> follow_link(int directory_fd, const std::string& name);

// The error that takes the place of a link leading out of the pack
// directory, `link` being its path: "Symbolic link not followed: " + path +
// " leads outside the pack directory".
IoError link_outside_error(const std::filesystem::path& link);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_VFS_PACK_LINKS_H_

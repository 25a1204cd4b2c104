/*
 * Climbs from open directories to see whether they lie below a known one, and resolves a link hop
 * by hop to a name that is no link. follow_link hands back an open directory with its identity,
 * the two inputs lies_inside starts from. Each directory is opened relative to a descriptor
 * already held, and UniqueFd closes those left behind on success and failure alike.
 */
#include "src/vfs/pack_links.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "src/util/utf8.h"

namespace marrowkit {
namespace {

constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// The system's own limit on the links met in one lookup.
constexpr int kMaxLinkHops = 40;
// Far beyond what any file system stores in a link.
constexpr std::size_t kMaxLinkText = 1 << 16;

std::expected<std::string, IoError> read_link(int directory_fd, const std::string& name) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(directory_fd, name.c_str(), text.data(), text.size());
    if (length < 0) return std::unexpected(IoError::last_os_error());
    // readlinkat cuts a long text without an error, so only a length below the buffer size proves
    // it whole. A link of exactly 256 bytes is read again with 512.
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    if (text.size() >= kMaxLinkText) return std::unexpected(IoError::from_errno(ENAMETOOLONG));
    text.resize(text.size() * 2);
  }
}

}  // namespace

std::expected<bool, IoError> lies_inside(int fd, FileIdentity identity, const KnownInside& known_inside) {
  UniqueFd above;
  for (;;) {
    if (known_inside(identity)) return true;
    UniqueFd up(::openat(above ? above.get() : fd, "..", kPathFlags));
    if (!up) return std::unexpected(IoError::last_os_error());
    const auto up_identity = identity_of_fd(up.get());
    if (!up_identity) return std::unexpected(up_identity.error());
    // Only the root of the file system is its own parent.
    if (*up_identity == identity) return false;
    identity = *up_identity;
    // Replaces the previous level only after the next is open, since ".." was looked up through
    // it. The caller's `fd` is never closed here.
    above = std::move(up);
  }
}

std::expected<LinkTarget, IoError> follow_link(int directory_fd, const std::string& name) {
  LinkTarget target;
  target.name = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    const int base = target.directory ? target.directory.get() : directory_fd;
    auto text = read_link(base, target.name);
    if (!text) return std::unexpected(text.error());
    // The link's directory part and its last name. A link whose last name
    // is "." or "..", or that ends in "/", leads to a directory: that
    // directory and ".".
    std::string_view path = *text;
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string directory;
    // For "a/.." the whole text is opened, so the identity returned is that of the directory above
    // "a", not of "a" itself.
    if (path.size() != text->size() || last.empty() || last == "." || last == "..") {
      directory = *text;
      last = ".";
    } else if (slash == std::string_view::npos) {
      directory = ".";
    } else {
      // For "/x" the part before the slash is empty, which openat refuses, hence "/".
      directory = slash == 0 ? "/" : std::string(path.substr(0, slash));
    }
    UniqueFd opened(::openat(base, directory.c_str(), kPathFlags));
    if (!opened) return std::unexpected(IoError::last_os_error());
    // Comes after openat because `base` may be the descriptor this assignment closes.
    target.directory = std::move(opened);
    target.name = std::string(last);

    struct stat metadata;
    if (::fstatat(target.directory.get(), target.name.c_str(), &metadata, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::unexpected(IoError::last_os_error());
    }
    if (!S_ISLNK(metadata.st_mode)) {
      const auto identity = identity_of_fd(target.directory.get());
      if (!identity) return std::unexpected(identity.error());
      target.directory_identity = *identity;
      return target;
    }
  }
  return std::unexpected(IoError::from_errno(ELOOP));
}

IoError link_outside_error(const std::filesystem::path& link) {
  return IoError::custom(IoErrorKind::kOther, "Symbolic link not followed: " + utf8_lossy(link.native()) +
                                                  " leads outside the pack directory");
}

}  // namespace marrowkit

/*
 * Walks a directory tree with an explicit stack instead of recursion, handing out one file or
 * error per call of next(). enter() pushes a directory, next_listed() yields its entries, and
 * next() pops it once nothing is left. relative_ holds the path of the directory on top, and the
 * levels mark their names in it by offsets, so stack_ and relative_ must change together.
 * make_room() may turn an older level into a list in memory; reopen() gives such a level a
 * descriptor again before its saved entries are used.
 */
#include "src/vfs/file_walk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "src/util/unique_fd.h"
#include "src/util/utf8.h"
#include "src/vfs/pack_links.h"
#include "src/vfs/system_file_filter.h"

namespace marrowkit {
namespace {

// O_DIRECTORY makes the open fail on anything but a directory. O_NOFOLLOW is left out on purpose:
// enter() adds it for names that are not links.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// File names are arbitrary bytes, so they are made valid UTF-8 for messages; the result must not
// be used to open anything.
std::string shown(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

// The result has kind kOther whatever the cause was; the cause survives as text alone, so a caller
// cannot branch on it.
IoError path_error(const std::filesystem::path& path, const IoError& cause) {
  return IoError::custom(IoErrorKind::kOther, "IO error for operation on " + shown(path) + ": " + cause.text());
}

// Tests up to the terminating null, so names that merely begin with dots stay: "..a" has 'a' at
// index 2 and is kept. An index is read only after the one before it proved not to be the
// terminator.
bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

enum class EntryKind { kDirectory, kRegularFile, kOther };

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISREG(mode)) return EntryKind::kRegularFile;
  return EntryKind::kOther;
}

// Given when a directory opened again by name has another identity. A mismatch found through ".."
// is not an error, since reopen() then tries the names.
IoError replaced_error() {
  return IoError::custom(IoErrorKind::kOther, "the directory was replaced during the walk");
}

// Opens the directory `name` in `directory_fd` and checks that it is still
// the one of `expected`.
std::expected<UniqueFd, IoError> open_known_directory(int directory_fd, const char* name, FileIdentity expected) {
  // A link is followed here, because a directory on the stack may have been entered through one;
  // the identity check below decides whether it is the right one.
  UniqueFd fd(::openat(directory_fd, name, kDirectoryFlags));
  if (!fd) return std::unexpected(IoError::last_os_error());
  // Asks the open descriptor, not the name, so what is compared is exactly what gets returned.
  const auto identity = identity_of_fd(fd.get());
  if (!identity) return std::unexpected(identity.error());
  if (*identity != expected) return std::unexpected(replaced_error());
  return fd;
}

}  // namespace

FileIterator::FileIterator(std::filesystem::path pack_directory, bool ignore_system_and_hidden_files,
                           WalkExclusions exclusions)
    : pack_directory_(std::move(pack_directory)),
      ignore_system_and_hidden_files_(ignore_system_and_hidden_files),
      exclusions_(std::move(exclusions)) {}
// Moving keeps the levels valid because they refer to relative_ by offset, not by pointer.
FileIterator::FileIterator(FileIterator&&) noexcept = default;
FileIterator& FileIterator::operator=(FileIterator&&) noexcept = default;
FileIterator::~FileIterator() = default;

std::filesystem::path FileIterator::full_path(std::string_view relative) const {
  // Appending an empty path would add a trailing slash to the pack directory.
  if (relative.empty()) return pack_directory_;
  return pack_directory_ / relative;
}

// The view points into relative_ and is invalid once that string changes.
std::string_view FileIterator::name_of(const Listing& listing) const {
  return std::string_view(relative_).substr(listing.name_start, listing.name_end - listing.name_start);
}

void FileIterator::close_handle(Listing& listing) {
  if (!listing.handle) return;
  // Drops the walk's share alone: the descriptor stays open while an entry or next()'s `left`
  // still holds the handle. open_handles_ therefore counts the handles on the stack, not
  // descriptors.
  listing.handle.reset();
  --open_handles_;
}

// Takes from the stream first, then from the saved entries, then the saved error. The sources do
// not mix, because make_room() reads a stream to its end before closing it, and a reopened handle
// has no stream.
std::optional<std::expected<FileIterator::ListedEntry, IoError>> FileIterator::next_listed(Listing& listing) {
  if (DIR* listed_dir = listing.handle && !listing.listed_to_end ? listing.handle->listing() : nullptr) {
    for (;;) {
      // readdir returns null both at the end and on failure, and leaves errno alone at the end, so
      // it must be zero beforehand to tell the two apart.
      errno = 0;
      const dirent* listed = ::readdir(listed_dir);
      if (listed == nullptr) {
        // Set on failure too: the error is reported once and the next call finds the directory
        // finished instead of reading the broken stream again.
        listing.listed_to_end = true;
        if (errno != 0) return std::unexpected(IoError::last_os_error());
        return std::nullopt;
      }
      // The name is copied, since the next readdir may overwrite the record.
      if (!is_dot_or_dot_dot(listed->d_name)) return ListedEntry{listed->d_name, listed->d_type, listed->d_ino};
    }
  }
  if (!listing.read_ahead.empty()) {
    ListedEntry entry = std::move(listing.read_ahead.front());
    listing.read_ahead.pop_front();
    return entry;
  }
  if (listing.read_ahead_error) {
    IoError error = std::move(*listing.read_ahead_error);
    listing.read_ahead_error.reset();
    return std::unexpected(std::move(error));
  }
  return std::nullopt;
}

// With ten handles on the stack, entering an eleventh directory closes the one nearest the pack
// directory, which the walk returns to last. One is freed per call, so this must run before each
// handle is added.
void FileIterator::make_room() {
  if (open_handles_ < kMaxOpenDirectories) return;
  for (Listing& listing : stack_) {
    if (!listing.handle) continue;
    while (!listing.listed_to_end) {
      auto listed = next_listed(listing);
      if (!listed) break;
      if (listed->has_value()) {
        listing.read_ahead.push_back(std::move(**listed));
      } else {
        // The failed read has set listed_to_end, so the loop stops here and the error comes out
        // after the entries saved before it.
        listing.read_ahead_error = std::move(listed->error());
      }
    }
    close_handle(listing);
    return;
  }
}

// Compares identities, so a level whose handle is closed at the moment still counts.
bool FileIterator::on_the_way(const FileIdentity& directory) const {
  return std::ranges::any_of(stack_, [&](const Listing& listing) { return listing.identity == directory; });
}

// Returns nullopt on success and the error item otherwise, so the caller can pass a value straight
// on.
std::optional<WalkItem> FileIterator::enter(const std::string& name, bool is_link) {
  make_room();
  const bool is_pack_directory = stack_.empty();
  const std::size_t parent_end = relative_.size();
  if (!is_pack_directory) relative_.append(parent_end == 0 ? "" : "/").append(name);
  // Back to the parent's path whatever happens but a success.
  const auto failed = [&](IoError error) -> std::optional<WalkItem> {
    relative_.resize(parent_end);
    return std::unexpected(std::move(error));
  };
  // The parent still has its handle after make_room(): that closes the oldest one, and the parent
  // is the newest of several.
  UniqueFd fd(is_pack_directory ? ::open(pack_directory_.c_str(), kDirectoryFlags)
                                : ::openat(stack_.back().handle->fd(), name.c_str(),
                                           is_link ? kDirectoryFlags : kDirectoryFlags | O_NOFOLLOW));
  if (!fd) return failed(path_error(full_path(relative_), IoError::last_os_error()));
  const auto identity = identity_of_fd(fd.get());
  if (!identity) return failed(path_error(full_path(relative_), identity.error()));
  if (is_link) {
    const auto inside = lies_inside(fd.get(), *identity, [&](const FileIdentity& known) { return on_the_way(known); });
    if (!inside) return failed(path_error(full_path(relative_), inside.error()));
    if (!*inside) return failed(link_outside_error(full_path(relative_)));
  }
  // Compared by identity, as the names differ. If a/b links to a, relative_ is "a/b" and the match
  // has name_end 1, so the message names "a" as the ancestor.
  for (const Listing& ancestor : stack_) {
    if (ancestor.identity == *identity) {
      return failed(IoError::custom(
          IoErrorKind::kOther, "File system loop found: " + shown(full_path(relative_)) + " points to an ancestor " +
                                   shown(full_path(std::string_view(relative_).substr(0, ancestor.name_end)))));
    }
  }
  DIR* listed_dir = ::fdopendir(fd.get());
  if (listed_dir == nullptr) return failed(path_error(full_path(relative_), IoError::last_os_error()));
  // fdopendir has taken over the descriptor, so the guard must let go of it; before that success
  // the guard still closes it.
  fd.release();

  // Growing the vector may move the levels, so references to them taken before this call must not
  // be used afterwards.
  Listing& listing = stack_.emplace_back();
  // Skips the separator: "cd" entered from "a/b" gives "a/b/cd" with the range 4 to 6.
  listing.name_start = is_pack_directory || parent_end == 0 ? parent_end : parent_end + 1;
  listing.name_end = relative_.size();
  listing.identity = *identity;
  listing.temporary_files_here = std::ranges::find(exclusions_.temporary_file_directories, *identity) !=
                                 exclusions_.temporary_file_directories.end();
  listing.handle = std::make_shared<DirectoryHandle>(listed_dir);
  ++open_handles_;
  return std::nullopt;
}

std::optional<WalkItem> FileIterator::reopen(const std::shared_ptr<DirectoryHandle>& left, std::size_t levels_up) {
  make_room();
  const std::size_t current = stack_.size() - 1;
  Listing& listing = stack_[current];
  const auto failed = [&](const IoError& cause) -> std::optional<WalkItem> {
    // Nothing more of this directory can be looked at.
    listing.read_ahead.clear();
    return std::unexpected(path_error(full_path(relative_), cause));
  };
  const auto reopened = [&](UniqueFd fd) -> std::optional<WalkItem> {
    listing.handle = std::make_shared<DirectoryHandle>(std::move(fd));
    ++open_handles_;
    return std::nullopt;
  };
  // The common case: up through ".." from the directory just left, unless
  // that was reached through a link.
  if (left) {
    UniqueFd up;
    // If c was left and its parent b had nothing more to give, levels_up is 2 for a: the first
    // step opens b, the second a. The old descriptor is replaced after the next open has used it.
    for (std::size_t step = 0; step < levels_up; ++step) {
      up = UniqueFd(::openat(step == 0 ? left->fd() : up.get(), "..", kDirectoryFlags));
      if (!up) break;
    }
    if (up) {
      if (const auto identity = identity_of_fd(up.get()); identity && *identity == listing.identity) {
        return reopened(std::move(up));
      }
    }
  }
  // Name by name from the nearest ancestor still open, or from the pack
  // directory's own path.
  std::size_t from = current;
  while (from > 0 && !stack_[from - 1].handle) --from;
  UniqueFd fd;
  if (from == 0) {
    fd = UniqueFd(::open(pack_directory_.c_str(), kDirectoryFlags));
    if (!fd) return failed(IoError::last_os_error());
    const auto identity = identity_of_fd(fd.get());
    if (!identity) return failed(identity.error());
    if (*identity != stack_[0].identity) return failed(replaced_error());
    from = 1;
  }
  for (std::size_t level = from; level <= current; ++level) {
    const int base = fd ? fd.get() : stack_[level - 1].handle->fd();
    // The name is copied because openat needs a terminated string and the view runs on into the
    // rest of relative_.
    auto opened = open_known_directory(base, std::string(name_of(stack_[level])).c_str(), stack_[level].identity);
    if (!opened) return failed(opened.error());
    fd = std::move(*opened);
  }
  return reopened(std::move(fd));
}

std::optional<WalkItem> FileIterator::next() {
  if (!started_) {
    // Set before any I/O, so a failure at the start is reported once; the next call finds the
    // stack empty and ends the walk.
    started_ = true;
    struct stat metadata;
    if (::stat(pack_directory_.c_str(), &metadata) != 0) {
      return std::unexpected(path_error(pack_directory_, IoError::last_os_error()));
    }
    // A pack directory that is a file has no entries below it.
    if (!S_ISDIR(metadata.st_mode)) return std::nullopt;
    if (auto failed = enter(std::string(), false)) return failed;
  }

  // The deepest directory left since the last entry looked at, and how
  // many levels above it the current directory lies.
  std::shared_ptr<DirectoryHandle> left;
  std::size_t levels_up = 0;
  while (!stack_.empty()) {
    Listing& current = stack_.back();
    if (!current.handle && !current.read_ahead.empty()) {
      if (auto failed = reopen(left, levels_up)) return failed;
    }
    auto listed = next_listed(current);
    if (!listed) {
      // A level closed earlier has no handle to offer, so `left` stays with the deeper directory
      // and just moves one level further away.
      if (current.handle) {
        left = current.handle;
        levels_up = 0;
        close_handle(current);
      }
      if (left) ++levels_up;
      // Also removes the separator: a range starting at 4 cuts "a/b/cd" back to 3 characters,
      // "a/b".
      relative_.resize(current.name_start == 0 ? 0 : current.name_start - 1);
      stack_.pop_back();
      continue;
    }
    left.reset();
    if (!listed->has_value()) return std::unexpected(path_error(full_path(relative_), listed->error()));
    const ListedEntry& entry = **listed;
    const int directory_fd = current.handle->fd();

    const std::string name = is_valid_utf8(entry.name) ? entry.name : utf8_lossy(entry.name);
    // A hidden name is left out whatever the entry is, so its type is not
    // even looked up (a dangling hidden link is no error).
    if (ignore_system_and_hidden_files_ && name.starts_with('.')) continue;
    // The run's temporary files come and go: not even their type is asked.
    if (current.temporary_files_here && exclusions_.is_temporary_file_name &&
        exclusions_.is_temporary_file_name(entry.name)) {
      continue;
    }
    // Built from the raw bytes; the converted name serves the filter alone.
    std::string relative_part = relative_.empty() ? entry.name : relative_ + "/" + entry.name;

    EntryKind kind = EntryKind::kOther;
    bool is_link = entry.type == DT_LNK;
    std::optional<FileIdentity> identity;
    if (entry.type == DT_DIR) {
      kind = EntryKind::kDirectory;
    } else if (entry.type == DT_REG) {
      kind = EntryKind::kRegularFile;
    } else if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
      struct stat metadata;  // of the entry, then of a link's target
      // File systems may report no type, so the entry itself is queried first. For a link the
      // second query overwrites the result with the target's, and a dangling link becomes an error
      // item.
      if (!is_link) {
        if (::fstatat(directory_fd, entry.name.c_str(), &metadata, AT_SYMLINK_NOFOLLOW) != 0) {
          return std::unexpected(path_error(full_path(relative_part), IoError::last_os_error()));
        }
        is_link = S_ISLNK(metadata.st_mode);
      }
      if (is_link && ::fstatat(directory_fd, entry.name.c_str(), &metadata, 0) != 0) {
        return std::unexpected(path_error(full_path(relative_part), IoError::last_os_error()));
      }
      kind = kind_of_mode(metadata.st_mode);
      identity = identity_of(metadata);
    }
    if (ignore_system_and_hidden_files_ && is_system_or_hidden_file(name, kind == EntryKind::kRegularFile)) continue;

    if (kind == EntryKind::kDirectory) {
      if (auto failed = enter(entry.name, is_link)) return failed;
      continue;
    }
    if (kind == EntryKind::kRegularFile && exclusions_.output_file) {
      // The listing's inode number picks the candidates; the file's own
      // metadata decides.
      if (!identity && entry.inode == exclusions_.output_file->inode) {
        struct stat metadata;
        if (::fstatat(directory_fd, entry.name.c_str(), &metadata, 0) == 0) identity = identity_of(metadata);
      }
      // An identity that could not be read compares unequal, and the entry is kept. A link to the
      // output file matches too, because its identity is the target's.
      if (identity == exclusions_.output_file) {
        output_file_paths_.push_back(std::move(relative_part));
        continue;
      }
    }
    if (is_link) return linked_file(entry.name, std::move(relative_part));
    auto relative_path = RelativePath::create(relative_part);
    if (!relative_path) return std::unexpected(IoError::custom(IoErrorKind::kOther, relative_path.error().text()));
    // Sharing the handle keeps the directory's descriptor usable after the walk has moved on.
    return PackFileEntry{.relative_path = std::move(*relative_path),
                         .file_path = full_path(relative_part),
                         .directory = current.handle,
                         .name = entry.name};
  }
  return std::nullopt;
}

WalkItem FileIterator::linked_file(const std::string& name, std::string relative_part) {
  std::filesystem::path link_path = full_path(relative_part);
  auto relative_path = RelativePath::create(relative_part);
  if (!relative_path) return std::unexpected(IoError::custom(IoErrorKind::kOther, relative_path.error().text()));
  auto target = follow_link(stack_.back().handle->fd(), name);
  if (!target) return std::unexpected(path_error(link_path, target.error()));
  // The directory holding the target is what gets judged, not the file itself.
  const auto inside = lies_inside(target->directory.get(), target->directory_identity,
                                  [&](const FileIdentity& known) { return on_the_way(known); });
  if (!inside) return std::unexpected(path_error(link_path, inside.error()));
  if (!*inside) return std::unexpected(link_outside_error(link_path));

  // Mostly the file lies in a directory the walk has open.
  std::shared_ptr<const DirectoryHandle> directory;
  for (const Listing& listing : stack_) {
    // At most one level can match, since enter() refuses a directory already on the stack.
    if (listing.handle && listing.identity == target->directory_identity) directory = listing.handle;
  }
  if (!directory) directory = std::make_shared<const DirectoryHandle>(std::move(target->directory));
  return PackFileEntry{.relative_path = std::move(*relative_path),
                       .file_path = std::move(link_path),
                       .directory = std::move(directory),
                       .name = std::move(target->name)};
}

}  // namespace marrowkit

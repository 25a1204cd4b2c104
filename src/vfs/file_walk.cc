#include "src/vfs/file_walk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "src/util/unique_fd.h"
#include "src/util/utf8.h"
#include "src/vfs/system_file_filter.h"

namespace marrowkit {
namespace {

std::string shown(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

IoError path_error(const std::filesystem::path& path, const IoError& cause) {
  return IoError::custom(IoErrorKind::kOther, "IO error for operation on " + shown(path) + ": " + cause.text());
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

enum class EntryKind { kDirectory, kRegularFile, kOther };

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISREG(mode)) return EntryKind::kRegularFile;
  return EntryKind::kOther;
}

}  // namespace

FileIterator::FileIterator(std::filesystem::path pack_directory, bool ignore_system_and_hidden_files)
    : pack_directory_(std::move(pack_directory)), ignore_system_and_hidden_files_(ignore_system_and_hidden_files) {}
FileIterator::FileIterator(FileIterator&&) noexcept = default;
FileIterator& FileIterator::operator=(FileIterator&&) noexcept = default;
FileIterator::~FileIterator() = default;

void FileIterator::close_handle(Listing& listing) {
  if (!listing.handle) return;
  listing.handle.reset();
  --open_handles_;
}

std::optional<std::expected<FileIterator::ListedEntry, IoError>> FileIterator::next_listed(Listing& listing) {
  if (listing.handle) {
    for (;;) {
      errno = 0;
      const dirent* listed = ::readdir(listing.handle.get());
      if (listed == nullptr) {
        const int error = errno;
        close_handle(listing);
        if (error != 0) return std::unexpected(IoError::from_errno(error));
        return std::nullopt;
      }
      if (!is_dot_or_dot_dot(listed->d_name)) return ListedEntry{listed->d_name, listed->d_type};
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

void FileIterator::read_ahead_oldest() {
  for (Listing& listing : stack_) {
    if (!listing.handle) continue;
    while (listing.handle) {
      auto listed = next_listed(listing);
      if (!listed) break;
      if (listed->has_value()) {
        listing.read_ahead.push_back(std::move(**listed));
      } else {
        listing.read_ahead_error = std::move(listed->error());
      }
    }
    return;
  }
}

std::optional<WalkItem> FileIterator::enter(std::filesystem::path path, std::string relative_part) {
  if (open_handles_ >= kMaxOpenDirectories) read_ahead_oldest();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::unexpected(path_error(path, IoError::last_os_error()));
  struct stat metadata;
  if (::fstat(fd.get(), &metadata) != 0) return std::unexpected(path_error(path, IoError::last_os_error()));
  for (const Listing& ancestor : stack_) {
    if (ancestor.device == metadata.st_dev && ancestor.inode == metadata.st_ino) {
      return std::unexpected(
          IoError::custom(IoErrorKind::kOther,
                          "File system loop found: " + shown(path) + " points to an ancestor " + shown(ancestor.path)));
    }
  }
  DIR* handle = ::fdopendir(fd.get());
  if (handle == nullptr) return std::unexpected(path_error(path, IoError::last_os_error()));
  fd.release();
  Listing& listing = stack_.emplace_back();
  listing.path = std::move(path);
  listing.relative_part = std::move(relative_part);
  listing.device = metadata.st_dev;
  listing.inode = metadata.st_ino;
  listing.handle.reset(handle);
  ++open_handles_;
  return std::nullopt;
}

std::optional<WalkItem> FileIterator::next() {
  if (!started_) {
    started_ = true;
    struct stat metadata;
    if (::stat(pack_directory_.c_str(), &metadata) != 0) {
      return std::unexpected(path_error(pack_directory_, IoError::last_os_error()));
    }
    // A pack directory that is a file has no entries below it.
    if (!S_ISDIR(metadata.st_mode)) return std::nullopt;
    if (auto failed = enter(pack_directory_, std::string())) return failed;
  }

  while (!stack_.empty()) {
    Listing& current = stack_.back();
    auto listed = next_listed(current);
    if (!listed) {
      close_handle(current);
      stack_.pop_back();
      continue;
    }
    if (!listed->has_value()) return std::unexpected(path_error(current.path, listed->error()));
    const ListedEntry& entry = **listed;

    std::filesystem::path path = current.path / entry.name;
    std::string relative_part = current.relative_part.empty() ? entry.name : current.relative_part + "/" + entry.name;
    const std::string name = is_valid_utf8(entry.name) ? entry.name : utf8_lossy(entry.name);
    // A hidden name is left out whatever the entry is, so its type is not
    // even looked up (a dangling hidden link is no error).
    if (ignore_system_and_hidden_files_ && name.starts_with('.')) continue;

    EntryKind kind = EntryKind::kOther;
    if (entry.type == DT_DIR) {
      kind = EntryKind::kDirectory;
    } else if (entry.type == DT_REG) {
      kind = EntryKind::kRegularFile;
    } else if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
      struct stat metadata;  // of the link's target
      if (::stat(path.c_str(), &metadata) != 0) return std::unexpected(path_error(path, IoError::last_os_error()));
      kind = kind_of_mode(metadata.st_mode);
    }
    if (ignore_system_and_hidden_files_ && is_system_or_hidden_file(name, kind == EntryKind::kRegularFile)) continue;

    if (kind == EntryKind::kDirectory) {
      if (auto failed = enter(std::move(path), std::move(relative_part))) return failed;
      continue;
    }
    auto relative_path = RelativePath::create(relative_part);
    if (!relative_path) return std::unexpected(IoError::custom(IoErrorKind::kOther, relative_path.error().text()));
    return PackFileEntry{std::move(*relative_path), std::move(path)};
  }
  return std::nullopt;
}

}  // namespace marrowkit

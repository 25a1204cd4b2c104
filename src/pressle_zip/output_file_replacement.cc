#include "src/pressle_zip/output_file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "src/util/file_io.h"
#include "src/util/interruption.h"

namespace marrowkit {
namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
constexpr int kNameAttempts = 1 << 16;

std::string proc_path_of(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

std::filesystem::path directory_of(const std::filesystem::path& path) {
  std::filesystem::path directory = path.parent_path();
  return directory.empty() ? std::filesystem::path(".") : directory;
}

// Whether fsync's failure only says that this kind of file cannot be synced
// (a character device, a FIFO).
bool cannot_be_synced(int error) {
  return error == EINVAL || error == EROFS || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

OutputFileCalls OutputFileCalls::system() {
  return {
      .write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      .fsync = [](int fd) { return ::fsync(fd); },
      .close = [](int fd) { return ::close(fd); },
      .link =
          [](int fd, const char* to) {
            return ::linkat(AT_FDCWD, proc_path_of(fd).c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
          },
      .rename = [](const char* from, const char* to) { return std::rename(from, to); },
  };
}

std::expected<std::filesystem::path, IoError> output_target(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat metadata;
    if (::lstat(current.c_str(), &metadata) != 0) {
      // A file still to be made: where the links lead.
      if (errno == ENOENT) return current;
      return std::unexpected(IoError::last_os_error());
    }
    if (!S_ISLNK(metadata.st_mode)) return current;
    char text[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), text, sizeof text);
    if (length < 0) return std::unexpected(IoError::last_os_error());
    if (static_cast<std::size_t>(length) == sizeof text) return std::unexpected(IoError::from_errno(ENAMETOOLONG));
    const std::filesystem::path destination(std::string(text, static_cast<std::size_t>(length)));
    current = destination.is_absolute() ? destination : current.parent_path() / destination;
  }
  return std::unexpected(IoError::from_errno(ELOOP));
}

std::expected<OutputFileReplacement, IoError> OutputFileReplacement::create(const std::filesystem::path& path,
                                                                            OutputFileCalls calls,
                                                                            TemporaryFileMethod method) {
  auto target = output_target(path);
  if (!target) return std::unexpected(std::move(target.error()));
  struct stat existing;
  const bool exists = ::stat(target->c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return std::unexpected(IoError::from_errno(EISDIR));
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or FIFO: written as it is (opening a FIFO waits for its
    // reader, as writing to one does).
    UniqueFd file(::open(target->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (!file) return std::unexpected(IoError::last_os_error());
    InterruptionGuard().set_output_state(OutputState::kBeingWritten);
    return OutputFileReplacement(Mode::kInPlace, std::move(file), {}, std::move(*target), std::move(calls));
  }

  // The state of this output, the one the process works on now.
  InterruptionGuard().set_output_state(OutputState::kUntouched);
  const std::filesystem::path directory = directory_of(*target);
  // 0666 before the umask, as for any file the program creates; a file
  // that is replaced passes its permissions on, as writing over it would.
  const auto keep_permissions = [&](int fd) -> std::expected<void, IoError> {
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) return std::unexpected(IoError::last_os_error());
    return {};
  };
  if (method == TemporaryFileMethod::kUnnamedFirst) {
    int fd;
    do {
      fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      UniqueFd file(fd);
      if (auto kept = keep_permissions(fd); !kept) return std::unexpected(std::move(kept.error()));
      // It is named through /proc at the end; without /proc, the named form.
      if (::access(proc_path_of(fd).c_str(), F_OK) == 0) {
        return OutputFileReplacement(Mode::kUnnamed, std::move(file), {}, std::move(*target), std::move(calls));
      }
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      // Other errors (a missing directory, say) would hit the named form too.
      return std::unexpected(IoError::last_os_error());
    }
  }

  InterruptionGuard guard;
  auto created = create_new_named_file(directory, 0666);
  if (!created) return std::unexpected(std::move(created.error()));
  auto& [file, temporary_path] = *created;
  if (auto kept = keep_permissions(file.get()); !kept) {
    ::unlink(temporary_path.c_str());
    return std::unexpected(std::move(kept.error()));
  }
  guard.remove_on_interruption(temporary_path);
  return OutputFileReplacement(Mode::kNamed, std::move(file), std::move(temporary_path), std::move(*target),
                               std::move(calls));
}

OutputFileReplacement::OutputFileReplacement(Mode mode, UniqueFd file, std::filesystem::path temporary_path,
                                             std::filesystem::path target, OutputFileCalls calls)
    : mode_(mode),
      file_(std::move(file)),
      temporary_path_(std::move(temporary_path)),
      target_(std::move(target)),
      calls_(std::move(calls)) {}

OutputFileReplacement::OutputFileReplacement(OutputFileReplacement&& other) noexcept
    : mode_(other.mode_),
      file_(std::move(other.file_)),
      temporary_path_(std::exchange(other.temporary_path_, {})),
      target_(std::move(other.target_)),
      calls_(std::move(other.calls_)) {}

OutputFileReplacement::~OutputFileReplacement() {
  discard();
}

void OutputFileReplacement::discard() noexcept {
  file_.reset();
  if (!temporary_path_.empty()) {
    InterruptionGuard guard;
    ::unlink(temporary_path_.c_str());
    guard.forget(temporary_path_);
    temporary_path_.clear();
  }
}

std::expected<void, IoError> OutputFileReplacement::write_all(std::span<const std::uint8_t> bytes) {
  const int fd = file_.get();
  return write_all_with([&](const void* data, std::size_t size) { return calls_.write(fd, data, size); }, bytes);
}

std::expected<void, IoError> OutputFileReplacement::link_to_temporary_name() {
  const std::filesystem::path directory = directory_of(target_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path name = directory / random_temporary_name();
    if (calls_.link(file_.get(), name.c_str()) == 0) {
      temporary_path_ = std::move(name);
      return {};
    }
    if (errno != EEXIST && errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
  return std::unexpected(IoError::custom(IoErrorKind::kAlreadyExists, "too many temporary files exist"));
}

std::expected<void, IoError> OutputFileReplacement::commit_in_place() {
  if (calls_.fsync(file_.get()) != 0 && !cannot_be_synced(errno)) return std::unexpected(IoError::last_os_error());
  if (calls_.close(file_.release()) != 0) return std::unexpected(IoError::last_os_error());
  InterruptionGuard().set_output_state(OutputState::kReplaced);
  return {};
}

std::expected<void, IoError> OutputFileReplacement::commit() {
  if (mode_ == Mode::kInPlace) return commit_in_place();
  // The error of the call that failed, after the temporary file is gone.
  const auto fail = [this]() {
    IoError error = IoError::last_os_error();
    discard();
    return std::unexpected(std::move(error));
  };
  if (calls_.fsync(file_.get()) != 0) return fail();
  {
    // An interruption comes before the temporary name or after the rename.
    InterruptionGuard guard;
    const auto fail_guarded = [&](IoError error) {
      if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
      guard.forget(temporary_path_);
      temporary_path_.clear();
      file_.reset();
      return std::unexpected(std::move(error));
    };
    if (mode_ == Mode::kUnnamed) {
      if (auto linked = link_to_temporary_name(); !linked) return fail_guarded(std::move(linked.error()));
    }
    // The descriptor is gone whatever close says; a failure still means the
    // data may not have reached the disk.
    if (calls_.close(file_.release()) != 0) return fail_guarded(IoError::last_os_error());
    if (calls_.rename(temporary_path_.c_str(), target_.c_str()) != 0) return fail_guarded(IoError::last_os_error());
    guard.forget(temporary_path_);
    temporary_path_.clear();
    guard.set_output_state(OutputState::kReplaced);
  }

  // Makes the rename itself durable.
  const UniqueFd directory(::open(directory_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return std::unexpected(IoError::last_os_error());
  if (calls_.fsync(directory.get()) != 0 && errno != EINVAL) return std::unexpected(IoError::last_os_error());
  return {};
}

}  // namespace marrowkit

#include "src/pressle_zip/output_file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "src/pressle_zip/temporary_file.h"
#include "src/util/file_io.h"

namespace marrowkit {

OutputFileCalls OutputFileCalls::system() {
  return {
      .write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      .fsync = [](int fd) { return ::fsync(fd); },
      .close = [](int fd) { return ::close(fd); },
      .rename = [](const char* from, const char* to) { return std::rename(from, to); },
  };
}

std::expected<OutputFileReplacement, IoError> OutputFileReplacement::create(const std::filesystem::path& path,
                                                                            OutputFileCalls calls) {
  // Through a symbolic link the file it points at is replaced, as writing
  // to the path would; the link stays.
  std::filesystem::path target = path;
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (!error) target = std::move(resolved);
  }
  std::filesystem::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  // 0666 before the umask, as for any file the program creates; a file
  // that is replaced passes its permissions on, as writing over it would.
  auto created = create_new_named_file(directory, 0666);
  if (!created) return std::unexpected(std::move(created.error()));
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(created->first.get(), existing.st_mode & 07777) != 0) {
      const IoError chmod_error = IoError::last_os_error();
      ::unlink(created->second.c_str());
      return std::unexpected(chmod_error);
    }
  }
  return OutputFileReplacement(std::move(created->first), std::move(created->second), target, std::move(calls));
}

OutputFileReplacement::OutputFileReplacement(UniqueFd file, std::filesystem::path temporary_path,
                                             std::filesystem::path target, OutputFileCalls calls)
    : file_(std::move(file)),
      temporary_path_(std::move(temporary_path)),
      target_(std::move(target)),
      calls_(std::move(calls)) {}

OutputFileReplacement::OutputFileReplacement(OutputFileReplacement&& other) noexcept
    : file_(std::move(other.file_)),
      temporary_path_(std::exchange(other.temporary_path_, {})),
      target_(std::move(other.target_)),
      calls_(std::move(other.calls_)) {}

OutputFileReplacement::~OutputFileReplacement() {
  discard();
}

void OutputFileReplacement::discard() noexcept {
  file_.reset();
  if (!temporary_path_.empty()) {
    ::unlink(temporary_path_.c_str());
    temporary_path_.clear();
  }
}

std::expected<void, IoError> OutputFileReplacement::write_all(std::span<const std::uint8_t> bytes) {
  const int fd = file_.get();
  return write_all_with([&](const void* data, std::size_t size) { return calls_.write(fd, data, size); }, bytes);
}

std::expected<void, IoError> OutputFileReplacement::commit() {
  const auto fail = [this]() {
    IoError error = IoError::last_os_error();
    discard();
    return std::unexpected(std::move(error));
  };
  if (calls_.fsync(file_.get()) != 0) return fail();
  // The descriptor is gone whatever close says; a failure still means the
  // data may not have reached the disk.
  const int fd = file_.release();
  if (calls_.close(fd) != 0) return fail();
  if (calls_.rename(temporary_path_.c_str(), target_.c_str()) != 0) return fail();
  temporary_path_.clear();

  // Makes the rename itself durable.
  std::filesystem::path directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  const int directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd < 0) return std::unexpected(IoError::last_os_error());
  UniqueFd directory_file(directory_fd);
  if (calls_.fsync(directory_fd) != 0 && errno != EINVAL) return std::unexpected(IoError::last_os_error());
  return {};
}

}  // namespace marrowkit

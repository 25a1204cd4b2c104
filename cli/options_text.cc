#include "cli/options_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "src/util/utf8.h"

namespace marrowkit::cli {
namespace {

std::expected<void, IoError> read_to_end(int fd, std::string& text) {
  char buffer[8192];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    if (got == 0) return {};
    // Tested before appending, so the text never exceeds the limit and the subtraction cannot
    // wrap. A text of exactly the limit passes.
    if (static_cast<std::size_t>(got) > kMaxOptionsTextBytes - text.size()) {
      return std::unexpected(
          IoError::custom(IoErrorKind::kInvalidData, "The options text exceeds the 64 MiB size limit"));
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// The identity of the regular file open as `fd`.
std::optional<FileIdentity> regular_file_of(int fd) {
  struct stat metadata;
  if (::fstat(fd, &metadata) != 0 || !S_ISREG(metadata.st_mode)) return std::nullopt;
  return FileIdentity{.device = metadata.st_dev, .inode = metadata.st_ino};
}

}  // namespace

std::string options_source_display(const OptionsSource& source) {
  return source ? *source : "standard input (keyboard input or pipe)";
}

std::expected<OptionsText, IoError> read_options_text(const OptionsSource& source, int stdin_fd) {
  OptionsText options;
  std::string& text = options.text;
  if (source) {
    const int fd = ::open(source->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(IoError::last_os_error());
    std::expected<void, IoError> read = read_to_end(fd, text);
    options.file = regular_file_of(fd);
    ::close(fd);
    if (!read) return std::unexpected(read.error());
  } else {
    std::expected<void, IoError> read = read_to_end(stdin_fd, text);
    // A process started without standard input has nothing to read.
    if (!read && read.error().os_code() != EBADF) return std::unexpected(read.error());
    options.file = regular_file_of(stdin_fd);
  }
  if (!is_valid_utf8(text)) {
    return std::unexpected(IoError::custom(IoErrorKind::kInvalidData, "stream did not contain valid UTF-8"));
  }
  return options;
}

}  // namespace marrowkit::cli

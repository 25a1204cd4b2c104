#include "src/pressle_zip/previous_zip_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace marrowkit {
namespace {

class FileSource : public PreviousZipSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::expected<std::uint64_t, IoError> size() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return std::unexpected(IoError::last_os_error());
    return static_cast<std::uint64_t>(info.st_size);
  }

  std::expected<std::size_t, IoError> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
    for (;;) {
      const ssize_t n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(IoError::last_os_error());
    }
  }

 private:
  int fd_;
};

class MemorySource : public PreviousZipSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::expected<std::uint64_t, IoError> size() override { return bytes_.size(); }

  std::expected<std::size_t, IoError> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::expected<std::unique_ptr<PreviousZipSource>, IoError> PreviousZipSource::open_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected(IoError::last_os_error());
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const IoError error = IoError::last_os_error();
    ::close(fd);
    return std::unexpected(error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(IoError::custom(IoErrorKind::kInvalidInput, "The previous ZIP is not a regular file"));
  }
  return std::make_unique<FileSource>(fd);
}

std::unique_ptr<PreviousZipSource> PreviousZipSource::of_bytes(std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

std::expected<void, IoError> read_exact_at(PreviousZipSource& source, std::uint64_t offset,
                                           std::span<std::uint8_t> out) {
  while (!out.empty()) {
    if (offset > UINT64_MAX - out.size()) break;
    const auto n = source.read_at(offset, out);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    offset += *n;
    out = out.subspan(*n);
  }
  if (out.empty()) return {};
  return std::unexpected(IoError::custom(IoErrorKind::kUnexpectedEof, "failed to fill whole buffer"));
}

}  // namespace marrowkit

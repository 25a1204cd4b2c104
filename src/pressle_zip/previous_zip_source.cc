/*
 * Serves positioned reads of a regular file through a descriptor held by FileSource. open_file
 * returns such a source behind the interface, and read_exact_at builds on read_at of whichever
 * source it gets, turning short reads into a full buffer or an error. Each read carries its own
 * offset, so no file position is shared between calls.
 */
#include "src/pressle_zip/previous_zip_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "src/util/file_io.h"
#include "src/util/unique_fd.h"

namespace marrowkit {
namespace {

class FileSource : public PreviousZipSource {
 public:
  explicit FileSource(UniqueFd fd) : fd_(std::move(fd)) {}

  std::expected<std::uint64_t, IoError> size() override {
    struct stat info;
    if (::fstat(fd_.get(), &info) != 0) return std::unexpected(IoError::last_os_error());
    return static_cast<std::uint64_t>(info.st_size);
  }

  std::expected<std::size_t, IoError> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // pread takes a signed off_t, in which a larger offset would turn negative. No file reaches
    // that far, so it counts as the end.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
    for (;;) {
      const ssize_t n = ::pread(fd_.get(), out.data(), out.size(), static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(IoError::last_os_error());
    }
  }

 private:
  UniqueFd fd_;
};

}  // namespace

std::expected<std::unique_ptr<PreviousZipSource>, IoError> PreviousZipSource::open_file(const std::string& path) {
  auto file = open_regular_file(path);
  if (!file) {
    if (is_not_a_regular_file_error(file.error())) {
      return std::unexpected(IoError::custom(IoErrorKind::kInvalidInput, "The previous ZIP is not a regular file"));
    }
    return std::unexpected(std::move(file.error()));
  }
  return std::make_unique<FileSource>(std::move(file->fd));
}

std::expected<void, IoError> read_exact_at(PreviousZipSource& source, std::uint64_t offset,
                                           std::span<std::uint8_t> out) {
  while (!out.empty()) {
    // Stops before the offset can wrap to the file's start: 8 bytes wanted at UINT64_MAX - 3 end
    // in the unexpected-end error below.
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

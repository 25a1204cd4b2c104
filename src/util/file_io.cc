/*
 * Implements the shared file helpers on top of POSIX calls, returning failures as IoError values.
 * Opening by path forwards to the directory-relative version, which checks the file type by name
 * before the open and again on the descriptor.
 */
#include "src/util/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace marrowkit {
namespace {

constexpr std::size_t kProbeSize = 8192;
// Used both to build the refusal and to recognise it later, so the two cannot drift apart.
constexpr std::string_view kNotARegularFile = "The path does not refer to a regular file";

// Why a file of this type is refused.
IoError not_a_regular_file(mode_t mode) {
  if (S_ISDIR(mode)) return IoError::from_errno(EISDIR);
  return IoError::custom(IoErrorKind::kInvalidInput, std::string(kNotARegularFile));
}

}  // namespace

IoError write_zero_error() {
  return IoError::custom(IoErrorKind::kWriteZero, "failed to write whole buffer");
}

std::expected<void, IoError> write_all(int fd, std::span<const std::uint8_t> bytes) {
  return write_all_with([fd](const void* data, std::size_t size) { return ::write(fd, data, size); }, bytes);
}

std::expected<void, IoError> read_to_end(ByteReader& reader, std::vector<std::uint8_t>& out) {
  for (;;) {
    std::size_t got;
    // With 100 bytes reserved for a 100-byte input, the buffer fills exactly, the probe then reads
    // 0 and no reallocation happens.
    if (out.size() == out.capacity()) {
      std::array<std::uint8_t, kProbeSize> probe;
      auto read = reader.read(probe);
      if (!read) return std::unexpected(std::move(read.error()));
      got = *read;
      out.insert(out.end(), probe.begin(), probe.begin() + static_cast<std::ptrdiff_t>(got));
    } else {
      const std::size_t old_size = out.size();
      // Growing to the existing capacity never reallocates; it only makes the spare room writable.
      out.resize(out.capacity());
      auto read = reader.read(std::span(out).subspan(old_size));
      // An error counts as 0 bytes, so the unused tail is trimmed before the error is returned.
      got = read.value_or(0);
      out.resize(old_size + got);
      if (!read) return std::unexpected(std::move(read.error()));
    }
    if (got == 0) return {};
  }
}

std::expected<RegularFile, IoError> open_regular_file(const std::filesystem::path& path) {
  return open_regular_file_at(AT_FDCWD, path.c_str());
}

std::expected<RegularFile, IoError> open_regular_file_at(int directory_fd, const char* name, FinalLink final_link) {
  const bool follow = final_link == FinalLink::kFollow;
  RegularFile file;
  if (::fstatat(directory_fd, name, &file.metadata, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  // Reached only when links are not followed. O_NOFOLLOW below yields the same ELOOP if a link
  // appears in between.
  if (S_ISLNK(file.metadata.st_mode)) return std::unexpected(IoError::from_errno(ELOOP));
  if (!S_ISREG(file.metadata.st_mode)) return std::unexpected(not_a_regular_file(file.metadata.st_mode));

  file.fd =
      UniqueFd(::openat(directory_fd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW)));
  if (!file.fd) return std::unexpected(IoError::last_os_error());
  struct stat opened;
  // The name may refer to another file by now, so the type is checked again on what was actually
  // opened.
  if (::fstat(file.fd.get(), &opened) != 0) return std::unexpected(IoError::last_os_error());
  if (!S_ISREG(opened.st_mode)) return std::unexpected(not_a_regular_file(opened.st_mode));
  // Reads of a regular file are blocking ones from here on.
  const int flags = ::fcntl(file.fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  return file;
}

// An EINVAL from the system has the same kind, hence the tests for a zero code and the exact text.
// EISDIR matches whatever call produced it.
bool is_not_a_regular_file_error(const IoError& error) {
  return error.os_code() == EISDIR ||
         (error.kind() == IoErrorKind::kInvalidInput && error.os_code() == 0 && error.text() == kNotARegularFile);
}

}  // namespace marrowkit

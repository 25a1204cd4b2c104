// The file I/O every module shares: writing a whole buffer, reading a
// reader to its end, and opening a regular file without waiting on it.
//
// - write_all continues partial writes and retries interrupted ones; a
//   write that reports 0 bytes for a non-empty request ends with a
//   write-zero error, so it never spins and a short write is never taken
//   for success.
// - read_to_end appends what is left of a reader to a buffer. A buffer
//   reserved at the input's size is not grown just to find the end: when
//   it is full, the next read goes to a small probe first.
// - open_regular_file refuses anything that is not a regular file (a
//   directory, FIFO, device or socket) with an I/O error at once, instead
//   of blocking on it or reading it.
#ifndef MARROWKIT_SRC_UTIL_FILE_IO_H_
#define MARROWKIT_SRC_UTIL_FILE_IO_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <vector>

#include "src/util/byte_reader.h"
#include "src/util/io_error.h"
#include "src/util/unique_fd.h"

namespace marrowkit {

// The error of a write that reported 0 bytes written.
IoError write_zero_error();

// Writes all of `bytes` through `write_once`, a write(2)-like callable
// (const void*, size_t) -> ssize_t that sets errno on failure. For callers
// whose writes are injected or counted; the others use write_all.
template <typename WriteOnce>
std::expected<void, IoError> write_all_with(WriteOnce&& write_once, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write_once(bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    if (written == 0) return std::unexpected(write_zero_error());
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

// Writes all of `bytes` to the descriptor `fd`.
std::expected<void, IoError> write_all(int fd, std::span<const std::uint8_t> bytes);

// Reads everything that is left into `out` (appending), growing it as
// needed. Returns the first error, with the bytes read so far in `out`.
std::expected<void, IoError> read_to_end(ByteReader& reader, std::vector<std::uint8_t>& out);

struct RegularFile {
  // Open for reading, blocking reads.
  UniqueFd fd;
  // The metadata queried (links followed) before the file was opened.
  struct stat metadata;
};

// Opens `path` for reading. The metadata query and the open never wait on
// the file: should the path become a FIFO between them, the open does not
// wait for a writer. A directory gives the EISDIR error; any other file
// that is not a regular one gives an invalid-input error, "The path does
// not refer to a regular file".
std::expected<RegularFile, IoError> open_regular_file(const std::filesystem::path& path);
// Whether opening a file follows a symbolic link that `name` itself is.
enum class FinalLink { kFollow, kRefuse };

// The same for `name` relative to the open directory `directory_fd`, so the
// length of the whole path does not matter. With FinalLink::kRefuse, a
// `name` that is a link gives the ELOOP error instead of being followed.
std::expected<RegularFile, IoError> open_regular_file_at(int directory_fd, const char* name,
                                                         FinalLink final_link = FinalLink::kFollow);

// Whether `error` is open_regular_file's refusal of a file that is not a
// regular one.
bool is_not_a_regular_file_error(const IoError& error);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_FILE_IO_H_

// OutputFileReplacement: writes the output file so that its previous
// content survives any failure and any interruption, and nothing is left
// behind in any phase.
//
// The target is the output path with the links of its last component
// followed, also to a file that does not exist yet: the links stay, and the
// file they lead to is written.
//
// - A regular target, or none yet: the bytes go to a new unnamed file
//   (O_TMPFILE) in the target's directory. commit() flushes it to disk
//   (fsync), gives it a temporary name (linkat), renames that over the
//   target and syncs the directory; the naming and the rename are one step
//   for an interruption (see InterruptionGuard). Where the file system
//   refuses unnamed files, a named temporary file takes their place,
//   registered for removal on an interruption. Until commit() has renamed
//   it, dropping the object (or a failing commit) leaves the target as it
//   was and no file behind. An existing target's permission bits pass to
//   the new file.
// - Any other target (a character device, a FIFO, a link to one): it is
//   opened and written as it is, never unlinked or renamed over; the atomic
//   replacement is for regular files only.
//
// Every write, sync and close is checked, and a short write is continued,
// never taken for success.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_OUTPUT_FILE_REPLACEMENT_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_OUTPUT_FILE_REPLACEMENT_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>

#include "src/pressle_zip/temporary_file.h"
#include "src/util/io_error.h"
#include "src/util/unique_fd.h"

namespace marrowkit {

// The system calls used to write and move the file; tests replace some of
// them to inject failures.
struct OutputFileCalls {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  // Gives the unnamed file open as `fd` the name `to`.
  std::function<int(int fd, const char* to)> link;
  std::function<int(const char* from, const char* to)> rename;

  static OutputFileCalls system();
};

// The path `path` leads to when the links of its last component are
// followed, whether that file exists or not.
std::expected<std::filesystem::path, IoError> output_target(const std::filesystem::path& path);

class OutputFileReplacement {
 public:
  // `method`: kNamedOnly makes the named temporary file (for tests).
  static std::expected<OutputFileReplacement, IoError> create(
      const std::filesystem::path& path, OutputFileCalls calls = OutputFileCalls::system(),
      TemporaryFileMethod method = TemporaryFileMethod::kUnnamedFirst);

  OutputFileReplacement(OutputFileReplacement&& other) noexcept;
  OutputFileReplacement& operator=(OutputFileReplacement&&) = delete;
  OutputFileReplacement(const OutputFileReplacement&) = delete;
  OutputFileReplacement& operator=(const OutputFileReplacement&) = delete;
  ~OutputFileReplacement();

  std::expected<void, IoError> write_all(std::span<const std::uint8_t> bytes);
  // Puts the file in place of the target. Call once.
  std::expected<void, IoError> commit();

 private:
  enum class Mode {
    // An unnamed file, named and renamed over the target by commit().
    kUnnamed,
    // A named temporary file, renamed over the target by commit().
    kNamed,
    // The target itself, written as it is.
    kInPlace,
  };

  OutputFileReplacement(Mode mode, UniqueFd file, std::filesystem::path temporary_path, std::filesystem::path target,
                        OutputFileCalls calls);
  std::expected<void, IoError> commit_in_place();
  // Gives the unnamed file a fresh temporary name in the target's
  // directory; the caller holds an InterruptionGuard.
  std::expected<void, IoError> link_to_temporary_name();
  // Removes the temporary name, if any, and closes the file.
  void discard() noexcept;

  Mode mode_;
  UniqueFd file_;
  // The named temporary file's path; empty while the file has no name.
  std::filesystem::path temporary_path_;
  std::filesystem::path target_;
  OutputFileCalls calls_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_OUTPUT_FILE_REPLACEMENT_H_

// OutputFileReplacement: writes a file so that its previous content
// survives any failure. The bytes go to a new temporary file in the
// target's directory; commit() flushes them to disk (fsync), closes the
// file, renames it over the target and syncs the directory. Until commit()
// has renamed it, dropping the object (or a failing commit) deletes the
// temporary file and leaves the target as it was. Every write, sync and
// close is checked, and a short write is continued, never taken for
// success. A target that is a symbolic link has the file it points at
// replaced; an existing target's permission bits pass to the new file.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_OUTPUT_FILE_REPLACEMENT_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_OUTPUT_FILE_REPLACEMENT_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>

#include "src/util/io_error.h"
#include "src/util/unique_fd.h"

namespace marrowkit {

// The system calls used to write and move the file; tests replace some of
// them to inject failures.
struct OutputFileCalls {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;

  static OutputFileCalls system();
};

class OutputFileReplacement {
 public:
  static std::expected<OutputFileReplacement, IoError> create(const std::filesystem::path& target,
                                                              OutputFileCalls calls = OutputFileCalls::system());

  OutputFileReplacement(OutputFileReplacement&& other) noexcept;
  OutputFileReplacement& operator=(OutputFileReplacement&&) = delete;
  OutputFileReplacement(const OutputFileReplacement&) = delete;
  OutputFileReplacement& operator=(const OutputFileReplacement&) = delete;
  ~OutputFileReplacement();

  std::expected<void, IoError> write_all(std::span<const std::uint8_t> bytes);
  // Puts the file in place of the target. Call once.
  std::expected<void, IoError> commit();

 private:
  OutputFileReplacement(UniqueFd file, std::filesystem::path temporary_path, std::filesystem::path target,
                        OutputFileCalls calls);
  void discard() noexcept;

  UniqueFd file_;
  std::filesystem::path temporary_path_;
  std::filesystem::path target_;
  OutputFileCalls calls_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_OUTPUT_FILE_REPLACEMENT_H_

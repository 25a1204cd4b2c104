// Temporary files of the ZIP writer. An unnamed temporary file lives in the
// temporary directory (TMPDIR when set and not empty, else /tmp), is open
// for reading and writing with mode 0600, and has no name in the file
// system, so the kernel deletes it with its last descriptor, also when the
// process crashes. It is made with O_TMPFILE; where the file system lacks
// that, a new file named ".tmp" and six random letters or digits is
// created exclusively and unlinked at once, in one step for an interruption
// (see InterruptionGuard), so that the name is never left behind.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_TEMPORARY_FILE_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_TEMPORARY_FILE_H_

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "src/util/io_error.h"
#include "src/util/unique_fd.h"

namespace marrowkit {

std::filesystem::path temporary_directory();

// ".tmp" followed by six characters drawn from A-Z, a-z and 0-9.
std::string random_temporary_name();
// Whether `name` has that form: the name of one of our temporary files.
bool is_temporary_file_name(std::string_view name);

// A new file with a random temporary name in `directory`, created
// exclusively (an existing name is never opened; another is drawn), open
// for reading and writing with `mode` (the umask applies).
std::expected<std::pair<UniqueFd, std::filesystem::path>, IoError> create_new_named_file(
    const std::filesystem::path& directory, mode_t mode);

enum class TemporaryFileMethod {
  // O_TMPFILE, falling back to a named file unlinked at once.
  kUnnamedFirst,
  // Only the named-and-unlinked form (lets tests reach the fallback).
  kNamedOnly,
};

std::expected<UniqueFd, IoError> create_unnamed_temporary_file(
    const std::filesystem::path& directory, TemporaryFileMethod method = TemporaryFileMethod::kUnnamedFirst);

// In temporary_directory().
std::expected<UniqueFd, IoError> create_unnamed_temporary_file();

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_TEMPORARY_FILE_H_

// The checks run makes before any thread is started or any pack file is
// touched: the file_options patterns must compile into one glob set, the
// pack directory path must not name anything but a directory, and the
// output path must not name a directory. A path whose metadata cannot be
// read passes (a missing pack directory is reported later).
#ifndef MARROWKIT_SRC_DRIVER_RUN_CHECKS_H_
#define MARROWKIT_SRC_DRIVER_RUN_CHECKS_H_

#include <expected>
#include <filesystem>
#include <span>

#include "src/driver/processing_error.h"
#include "src/glob/glob_set.h"
#include "src/options/global_options.h"

namespace marrowkit {

// The glob set of the patterns in the options file's order, or
// InvalidFileGlobPattern.
std::expected<GlobSet, ProcessingError> compile_file_patterns(std::span<const FileOptionsEntry> file_options);

// InvalidFileType when `pack_directory` exists (links followed) and is not
// a directory.
std::expected<void, ProcessingError> check_pack_directory(const std::filesystem::path& pack_directory);

// InvalidFileType when `output_file_path` exists (links followed) and is a
// directory.
std::expected<void, ProcessingError> check_output_path(const std::filesystem::path& output_file_path);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_RUN_CHECKS_H_

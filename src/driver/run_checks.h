// The checks run makes before any thread is started or any pack file is
// touched: the file_options patterns must compile into one glob set, the
// pack directory must be a directory that can be read, the output path
// must name neither a directory nor one of the pack's own files and must
// be writable, and the temporary directory must take temporary files.
#ifndef MARROWKIT_SRC_DRIVER_RUN_CHECKS_H_
#define MARROWKIT_SRC_DRIVER_RUN_CHECKS_H_

#include <expected>
#include <filesystem>
#include <span>

#include "src/driver/processing_error.h"
#include "src/glob/glob_set.h"
#include "src/options/global_options.h"
#include "src/vfs/file_walk.h"

namespace marrowkit {

// The glob set of the patterns in the options file's order, or
// InvalidFileGlobPattern.
std::expected<GlobSet, ProcessingError> compile_file_patterns(std::span<const FileOptionsEntry> file_options);

// InvalidFileType when `pack_directory` exists (links followed) and is not
// a directory; Io, naming it, when it is missing or cannot be listed and
// searched.
std::expected<void, ProcessingError> check_pack_directory(const std::filesystem::path& pack_directory);

// InvalidFileType when `output_file_path` exists (links followed) and is a
// directory.
std::expected<void, ProcessingError> check_output_path(const std::filesystem::path& output_file_path);

// Io, naming the output path, when the output file cannot be written: an
// empty path (shown as ""), a device or FIFO (written in place) that is not
// writable, or a directory where no new file can be made beside the target
// of the path's links.
// Nothing is left behind and an existing output is never opened.
std::expected<void, ProcessingError> check_output_can_be_written(const std::filesystem::path& output_file_path);

// OutputIsPackFile when the output file exists and the walk of the pack
// meets it (by device and inode, so under any name or link) at a path of
// an asset type: the ZIP would overwrite that pack file, and every later
// run would read the ZIP in its place. Met at a path of no asset type (a
// previous ZIP inside the pack directory), it is no pack file: the walk
// leaves it out.
std::expected<void, ProcessingError> check_output_is_no_pack_file(const std::filesystem::path& pack_directory,
                                                                  bool ignore_system_and_hidden_files,
                                                                  const std::filesystem::path& output_file_path);

// OutputIsOptionsFile when the output file exists and is, by device and
// inode (so under any name or link), `options_file`, the file the options
// were read from: the ZIP would take its place. The program checks this
// before it calls run, which never learns where the options came from.
std::expected<void, ProcessingError> check_output_is_not_options_file(const std::filesystem::path& output_file_path,
                                                                      FileIdentity options_file);

// Io, naming the directory, when no temporary file can be made in the
// temporary directory (TMPDIR, else /tmp), which the spooled buffers may
// need for any file: one error for the run instead of one per file.
std::expected<void, ProcessingError> check_temporary_directory();

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_RUN_CHECKS_H_

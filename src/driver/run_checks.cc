/*
 * Tests a run's patterns and paths against the file system and turns the first problem a function
 * finds into a ProcessingError. The functions share no state and can be called separately. The
 * writability checks probe by creating a nameless temporary file, which tests the real operation
 * instead of working it out from permission bits. The identity checks compare files by device and
 * inode instead of by path. A result describes the moment of the check only, so later steps still
 * need their own error handling.
 */
#include "src/driver/run_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "src/driver/own_files.h"
#include "src/pack_file/asset_type_matcher.h"
#include "src/pressle_zip/output_file_replacement.h"
#include "src/pressle_zip/temporary_file.h"
#include "src/util/io_error.h"
#include "src/util/utf8.h"
#include "src/vfs/file_walk.h"

namespace marrowkit {
namespace {

// The file type bits of `path`'s metadata, links followed; none when the
// metadata cannot be read.
std::optional<mode_t> file_type(const std::filesystem::path& path) {
  // stat follows links, so a link whose target is missing gives none, just as a missing file does.
  struct stat metadata;
  if (::stat(path.c_str(), &metadata) != 0) return std::nullopt;
  return metadata.st_mode & S_IFMT;
}

ProcessingError invalid_file_type(std::string sentence) {
  return ProcessingError(ProcessingError::Variant::kInvalidFileType, std::move(sentence));
}

}  // namespace

// The patterns are views into `file_options`, pushed in its order, so position i in the list is
// entry i of the options. One bad pattern fails the whole set.
std::expected<GlobSet, ProcessingError> compile_file_patterns(std::span<const FileOptionsEntry> file_options) {
  std::vector<std::string_view> patterns;
  patterns.reserve(file_options.size());
  for (const FileOptionsEntry& entry : file_options) patterns.push_back(entry.pattern);
  auto globs = GlobSet::compile(patterns);
  if (!globs) {
    return std::unexpected(ProcessingError(ProcessingError::Variant::kInvalidFileGlobPattern, globs.error().text()));
  }
  return std::move(*globs);
}

std::expected<void, ProcessingError> check_pack_directory(const std::filesystem::path& pack_directory) {
  // The message takes its reason from the last system error, so this has to be called directly
  // after the call that failed, before another one can replace that error.
  const auto unreadable = [&] {
    return std::unexpected(ProcessingError(ProcessingError::Variant::kIo, "Cannot read the pack directory " +
                                                                              utf8_lossy(pack_directory.native()) +
                                                                              ": " + IoError::last_os_error().text()));
  };
  struct stat metadata;
  if (::stat(pack_directory.c_str(), &metadata) != 0) return unreadable();
  // Tested before the access rights, so that a regular file is reported as the wrong type and not
  // as a permission problem. AT_EACCESS below asks for the effective user and group, the ones that
  // count when files are opened; plain access() would ask for the real ones.
  if (!S_ISDIR(metadata.st_mode)) {
    return std::unexpected(invalid_file_type("The pack directory path must refer to a directory, not a file"));
  }
  // Listed (read) and its files reached (search), as the walk needs.
  if (::faccessat(AT_FDCWD, pack_directory.c_str(), R_OK | X_OK, AT_EACCESS) != 0) return unreadable();
  return {};
}

std::expected<void, ProcessingError> check_output_path(const std::filesystem::path& output_file_path) {
  // No type means the metadata could not be read, usually because the output does not exist yet.
  // That passes here, and so does a device or FIFO; whether the path can be written is left to
  // check_output_can_be_written.
  const std::optional<mode_t> type = file_type(output_file_path);
  if (type && *type == S_IFDIR) {
    return std::unexpected(invalid_file_type("The output file path must refer to a file, not a directory"));
  }
  return {};
}

std::expected<void, ProcessingError> check_output_can_be_written(const std::filesystem::path& output_file_path) {
  const auto refused = [&](const IoError& error) {
    // An empty path shown as it was written, in quotes: it would show as nothing.
    const std::string shown = output_file_path.empty() ? "\"\"" : utf8_lossy(output_file_path.native());
    return std::unexpected(
        ProcessingError(ProcessingError::Variant::kIo, "Cannot write the output file " + shown + ": " + error.text()));
  };
  // Names no file: creating it fails as opening "" does.
  if (output_file_path.empty()) return refused(IoError::from_errno(ENOENT));
  // The probe has to go where the links lead: for a link /a/out.zip to /b/real.zip, the directory
  // that must take a new file is /b, not /a.
  auto target = output_target(output_file_path);
  if (!target) return refused(target.error());
  struct stat metadata;
  // A failed stat is no error here: a target that does not exist yet goes on to the directory
  // probe, like an existing regular file.
  if (::stat(target->c_str(), &metadata) == 0 && !S_ISREG(metadata.st_mode)) {
    // A device or FIFO is written in place. It is not opened here: opening
    // a FIFO waits for its reader.
    if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) return refused(IoError::last_os_error());
    // No file is made beside such a target, so its directory (often /dev) need not be writable.
    return {};
  }
  // The ZIP is made as a new file beside the target. This one has no name:
  // closing it removes it.
  const std::filesystem::path directory = target->parent_path();
  // A bare name such as "out.zip" has an empty parent path, which stands for the current directory
  // and is passed on as ".".
  if (auto probe = create_unnamed_temporary_file(directory.empty() ? "." : directory); !probe) {
    return refused(probe.error());
  }
  return {};
}

std::expected<void, ProcessingError> check_output_is_no_pack_file(const std::filesystem::path& pack_directory,
                                                                  bool ignore_system_and_hidden_files,
                                                                  const std::filesystem::path& output_file_path) {
  WalkExclusions exclusions = own_files(output_file_path);
  // A file still to be made cannot be a pack file.
  if (!exclusions.output_file) return {};
  FileIterator walk(pack_directory, ignore_system_and_hidden_files, std::move(exclusions));
  // The entries themselves are not needed. The walk records where it meets the output file as it
  // goes, so it must run to its end before output_file_paths() is complete.
  while (walk.next()) {
  }
  if (walk.output_file_paths().empty()) return {};
  // Starts from the full mask, not from the types this run has enabled, so a pack file of a type
  // the run leaves out is protected too. kCustom is taken out, and a path whose result is exactly
  // kCustom is let through below.
  AssetTypeMask every_type = AssetTypeMask::full();
  every_type.remove(AssetType::kCustom);
  const AssetTypeMatcher matcher(every_type);
  // Hard links can make one file turn up at several paths. The first path that counts as a pack
  // file decides and is the one named in the error.
  for (const std::string& relative : walk.output_file_paths()) {
    if (matcher.matching_asset_types(relative) != std::vector<AssetType>{AssetType::kCustom}) {
      return std::unexpected(
          ProcessingError(ProcessingError::Variant::kOutputIsPackFile,
                          utf8_lossy(output_file_path.native()) + " is " + relative + " in the pack"));
    }
  }
  return {};
}

std::expected<void, ProcessingError> check_output_is_not_options_file(const std::filesystem::path& output_file_path,
                                                                      FileIdentity options_file) {
  struct stat metadata;
  if (::stat(output_file_path.c_str(), &metadata) != 0) return {};
  // Both numbers are needed, because inodes are unique only within one device: inode 42 on two
  // disks means two different files.
  if (FileIdentity{.device = metadata.st_dev, .inode = metadata.st_ino} != options_file) return {};
  return std::unexpected(
      ProcessingError(ProcessingError::Variant::kOutputIsOptionsFile,
                      utf8_lossy(output_file_path.native()) + " is the file the options were read from"));
}

std::expected<void, ProcessingError> check_temporary_directory() {
  // Looked up once, so the message names the very directory that was probed.
  const std::filesystem::path directory = temporary_directory();
  // The file has no name: closing it removes it.
  if (auto probe = create_unnamed_temporary_file(directory); !probe) {
    return std::unexpected(
        ProcessingError(ProcessingError::Variant::kIo, "Cannot create temporary files in the temporary directory " +
                                                           utf8_lossy(directory.native()) +
                                                           " (TMPDIR may name another one): " + probe.error().text()));
  }
  return {};
}

}  // namespace marrowkit

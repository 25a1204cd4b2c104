/*
 * Opens pack files and turns the result into a reader with size and change time. The open methods
 * end in opened(), which passes an error through or builds the OpenedFile. Walked files are
 * reached through the directory handle their entry carries, while open_in_pack() resolves a link
 * itself by the walk's rules.
 */
#include "src/vfs/os_fs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "src/util/file_io.h"
#include "src/util/file_reader.h"
#include "src/util/unique_fd.h"
#include "src/vfs/pack_links.h"

namespace marrowkit {
namespace {

std::expected<OpenedFile, IoError> opened(std::expected<RegularFile, IoError> file) {
  if (!file) return std::unexpected(std::move(file.error()));
  // The size and time come from the query made before the open.
  const struct stat& metadata = file->metadata;
  OpenedFile result;
  // Moves the descriptor alone out of `file`; the metadata referred to above stays valid.
  result.reader = std::make_unique<FileReader>(std::move(file->fd));
  result.size_hint = static_cast<std::uint64_t>(metadata.st_size);
  // The later of the last write and the last status change: tools that copy
  // a file with its old modification time (cp -p, rsync -a, unzip) cannot
  // set the status change back.
  const auto written = unix_time_to_ticks_since_1601(metadata.st_mtim.tv_sec, metadata.st_mtim.tv_nsec);
  const auto changed = unix_time_to_ticks_since_1601(metadata.st_ctim.tv_sec, metadata.st_ctim.tv_nsec);
  // Ticks of 100 for the write and 250 for the status change give 250. If one time cannot be
  // converted the other is used, and with neither the result is empty.
  result.modification_time = written && changed ? std::max(*written, *changed) : written ? written : changed;
  return result;
}

}  // namespace

std::expected<OpenedFile, IoError> OsFilesystem::open(const std::filesystem::path& path) const {
  return opened(open_regular_file(path));
}

std::expected<OpenedFile, IoError> OsFilesystem::open_in_pack(const std::filesystem::path& pack_directory,
                                                              const std::string& name) const {
  // O_PATH suffices because the descriptor is just a base for lookups. Using it throughout keeps
  // them in one directory even if the path is changed meanwhile.
  const UniqueFd root(::open(pack_directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) return std::unexpected(IoError::last_os_error());
  struct stat metadata;
  if (::fstatat(root.get(), name.c_str(), &metadata, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  // Should the name become a link after the query, the open refuses it.
  if (!S_ISLNK(metadata.st_mode)) return opened(open_regular_file_at(root.get(), name.c_str(), FinalLink::kRefuse));

  const auto root_identity = identity_of_fd(root.get());
  if (!root_identity) return std::unexpected(root_identity.error());
  auto target = follow_link(root.get(), name);
  if (!target) return std::unexpected(std::move(target.error()));
  // No walk is running here, so the pack directory is the one known directory.
  const auto inside = lies_inside(target->directory.get(), target->directory_identity,
                                  [&](const FileIdentity& known) { return known == *root_identity; });
  if (!inside) return std::unexpected(inside.error());
  if (!*inside) return std::unexpected(link_outside_error(pack_directory / name));
  return opened(open_regular_file_at(target->directory.get(), target->name.c_str(), FinalLink::kRefuse));
}

std::expected<OpenedFile, IoError> OsFilesystem::open_with_metadata(const PackFileEntry& entry) const {
  // Without a handle there is just the path, and opening by path follows links.
  if (!entry.directory) return open(entry.file_path);
  // The walk has followed any link already: one found now was put there since.
  return opened(open_regular_file_at(entry.directory->fd(), entry.name.c_str(), FinalLink::kRefuse));
}

bool OsFilesystem::exists_beside(const PackFileEntry& entry, std::string_view suffix) const {
  if (!entry.directory) {
    std::error_code error;
    std::filesystem::path path = entry.file_path;
    path += suffix;
    // A failed query gives a status that does not count as existing, and the error_code overload
    // keeps it from throwing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
  }
  // The suffix joins the name without a separator: "b.txt" and ".bak" give "b.txt.bak". For a
  // walked link the entry's name and directory are the target's, so the search is beside the
  // target.
  const std::string name = entry.name + std::string(suffix);
  struct stat metadata {};
  return ::fstatat(entry.directory->fd(), name.c_str(), &metadata, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace marrowkit

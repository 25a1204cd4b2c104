#include "src/vfs/os_fs.h"

#include "src/util/file_io.h"
#include "src/util/file_reader.h"

namespace marrowkit {

std::expected<OpenedFile, IoError> OsFilesystem::open(const std::filesystem::path& path) const {
  auto file = open_regular_file(path);
  if (!file) return std::unexpected(std::move(file.error()));
  // The size and time come from the query made before the open.
  const struct stat& metadata = file->metadata;
  OpenedFile opened;
  opened.reader = std::make_unique<FileReader>(std::move(file->fd));
  opened.size_hint = static_cast<std::uint64_t>(metadata.st_size);
  opened.modification_time = unix_time_to_ticks_since_1601(metadata.st_mtim.tv_sec, metadata.st_mtim.tv_nsec);
  return opened;
}

}  // namespace marrowkit

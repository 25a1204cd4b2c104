// OsFilesystem: the driver's access to the pack directory on the operating
// system's file system: the walk of the pack directory (see FileIterator)
// and the opening of one file. It has no state; one value is shared by
// every task.
//
// Opening a file queries its metadata, refuses anything that is not a
// regular file (a directory, FIFO, device or socket gives an I/O error at
// once instead of blocking or being read), and hands back a buffered reader
// together with the size and the time of the last change from that
// metadata. Only
// open() follows links freely. A walked file is opened where the walk found
// it without following a link, since the walk has followed those that stay
// inside the pack (see FileIterator): one put in place since gives the
// ELOOP error. open_in_pack follows a link only as the walk does.
#ifndef MARROWKIT_SRC_VFS_OS_FS_H_
#define MARROWKIT_SRC_VFS_OS_FS_H_

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "src/util/byte_reader.h"
#include "src/util/io_error.h"
#include "src/util/system_time.h"
#include "src/vfs/file_walk.h"
#include "src/vfs/pack_file_entry.h"

namespace marrowkit {

struct OpenedFile {
  // The file behind a read buffer of FileReader::kBufferSize bytes.
  std::unique_ptr<ByteReader> reader;
  // The size in bytes as the metadata reported it before opening.
  std::uint64_t size_hint = 0;
  // The file's last change as 100-ns ticks since 1601, from the same
  // metadata: the later of its last write and its last status change, so
  // that a file replaced by a copy that keeps an older modification time
  // counts as changed (a chmod or rename then counts too).
  std::optional<std::uint64_t> modification_time;
};

class OsFilesystem {
 public:
  // The walk of `pack_directory`; creating it does no I/O.
  FileIterator file_iterator(std::filesystem::path pack_directory, bool ignore_system_and_hidden_files,
                             WalkExclusions exclusions = {}) const {
    return FileIterator(std::move(pack_directory), ignore_system_and_hidden_files, std::move(exclusions));
  }
  // Opens `path` for reading. Never waits on the file: the metadata query
  // and the open run on the calling thread and a FIFO never blocks.
  std::expected<OpenedFile, IoError> open(const std::filesystem::path& path) const;
  // The file `name` directly in `pack_directory`, which may be a link to a
  // file inside the pack directory (pack_links.h); one leading outside gives
  // link_outside_error.
  std::expected<OpenedFile, IoError> open_in_pack(const std::filesystem::path& pack_directory,
                                                  const std::string& name) const;
  // The same for a walked file, relative to the directory it was found in.
  std::expected<OpenedFile, IoError> open_with_metadata(const PackFileEntry& entry) const;
  // Whether the directory of a walked file holds anything named the file's
  // name followed by `suffix` (a link counts, wherever it points); false
  // when that cannot be told.
  bool exists_beside(const PackFileEntry& entry, std::string_view suffix) const;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_VFS_OS_FS_H_

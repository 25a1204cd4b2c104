// FileIterator: the lazy depth-first walk of a pack directory.
//
// Each next() reads only as much of the tree as its item needs. Entries
// come in the order the operating system lists them; a directory is
// entered before its contents and is never an item itself; the pack
// directory is not an entry. Symbolic links are followed (an entry's type
// is its target's), except a directory that is one of its own ancestors,
// which gives a loop error item instead. A failure (a directory that
// cannot be listed, an entry whose metadata cannot be read, a path that is
// no RelativePath) takes the place of one item and the walk goes on.
//
// With the system-file filter on, every entry is tested with
// is_system_or_hidden_file; a rejected directory is not entered.
//
// At most kMaxOpenDirectories directory handles are open at once: before
// one more is opened, the rest of the oldest open directory is read into
// memory and its handle closed.
#ifndef MARROWKIT_SRC_VFS_FILE_WALK_H_
#define MARROWKIT_SRC_VFS_FILE_WALK_H_

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/util/io_error.h"
#include "src/vfs/pack_file_entry.h"

namespace marrowkit {

// One walked file, or the error that takes its place.
using WalkItem = std::expected<PackFileEntry, IoError>;

class FileIterator {
 public:
  static constexpr std::size_t kMaxOpenDirectories = 10;

  // Does no I/O.
  FileIterator(std::filesystem::path pack_directory, bool ignore_system_and_hidden_files);
  FileIterator(FileIterator&&) noexcept;
  FileIterator& operator=(FileIterator&&) noexcept;
  ~FileIterator();

  // The next item, or nullopt once the tree is exhausted.
  std::optional<WalkItem> next();

 private:
  // A directory entry as listed: its name and the listing's type hint.
  struct ListedEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
  };
  struct DirCloser {
    void operator()(DIR* dir) const {
      ::closedir(dir);
    }
  };
  // One directory on the way from the pack directory to the current entry.
  struct Listing {
    std::filesystem::path path;  // as the walk formed it
    std::string relative_part;   // "" for the pack directory
    dev_t device = 0;
    ino_t inode = 0;
    std::unique_ptr<DIR, DirCloser> handle;  // null once read ahead
    std::deque<ListedEntry> read_ahead;
    std::optional<IoError> read_ahead_error;  // after the read-ahead entries
  };
  // Opens `path` as a directory below the current one (the pack directory
  // when the stack is empty); an error item when that fails or loops.
  std::optional<WalkItem> enter(std::filesystem::path path, std::string relative_part);
  // The directory's next entry ("." and ".." left out), its listing
  // error, or nullopt at its end.
  std::optional<std::expected<ListedEntry, IoError>> next_listed(Listing& listing);
  void close_handle(Listing& listing);
  // Reads the rest of the oldest open directory into memory and closes it.
  void read_ahead_oldest();

  std::filesystem::path pack_directory_;
  bool ignore_system_and_hidden_files_;
  bool started_ = false;
  std::vector<Listing> stack_;
  std::size_t open_handles_ = 0;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_VFS_FILE_WALK_H_

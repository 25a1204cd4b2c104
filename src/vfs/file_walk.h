// FileIterator: the lazy depth-first walk of a pack directory.
//
// Each next() reads only as much of the tree as its item needs. Entries
// come in the order the operating system lists them; a directory is
// entered before its contents and is never an item itself; the pack
// directory is not an entry. Symbolic links are followed (an entry's type
// is its target's) to what lies inside the pack directory (pack_links.h),
// except a directory that is one of its own ancestors, which gives a loop
// error item instead. A link leading out of the pack gives the
// link_outside_error item, and nothing behind it is walked. A failure (a
// directory that cannot be listed, an entry whose metadata cannot be read,
// a path that is no RelativePath) takes the place of one item and the walk
// goes on.
//
// No name is opened following a link but a link found inside so (and a
// directory opened again, which must be the one seen first). The entry of
// a link to a file carries the link's path and, to open, the directory and
// name of the file it leads to; when that directory is none of the walk's
// open ones, the entry holds a descriptor of its own for it.
//
// With the system-file filter on, every entry is tested with
// is_system_or_hidden_file; a rejected directory is not entered. The run's
// own files are always left out (see WalkExclusions).
//
// Every directory is opened relative to its parent and every entry is
// looked at relative to its directory, so only the RelativePath rule bounds
// the depth and the length of the paths walked; the walk keeps each
// directory's name once, so its memory grows linearly with the depth.
//
// At most kMaxOpenDirectories directory handles are open at once: before
// one more is opened, the rest of the oldest open directory is read into
// memory and its handle closed. A directory whose handle was closed is
// opened again when the walk comes back to entries of it: through ".." of
// the directory just left when that is the same directory, else name by
// name from its nearest open ancestor; each time the device and inode must
// be those the walk saw first.
#ifndef MARROWKIT_SRC_VFS_FILE_WALK_H_
#define MARROWKIT_SRC_VFS_FILE_WALK_H_

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/util/io_error.h"
#include "src/vfs/directory_handle.h"
#include "src/vfs/file_identity.h"
#include "src/vfs/pack_file_entry.h"

namespace marrowkit {

// One walked file, or the error that takes its place.
using WalkItem = std::expected<PackFileEntry, IoError>;

// The run's own files, which are never pack files: they are left out
// whatever the filter says.
struct WalkExclusions {
  // The output file, when it exists.
  std::optional<FileIdentity> output_file;
  // The directories where the run's temporary files may lie (the output's
  // directory, the temporary directory) ...
  std::vector<FileIdentity> temporary_file_directories;
  // ... and the names those files have there.
  std::function<bool(std::string_view name)> is_temporary_file_name;
};

class FileIterator {
 public:
  static constexpr std::size_t kMaxOpenDirectories = 10;

  // Does no I/O.
  FileIterator(std::filesystem::path pack_directory, bool ignore_system_and_hidden_files,
               WalkExclusions exclusions = {});
  FileIterator(FileIterator&&) noexcept;
  FileIterator& operator=(FileIterator&&) noexcept;
  ~FileIterator();

  // The next item, or nullopt once the tree is exhausted.
  std::optional<WalkItem> next();

  // The relative paths under which the walk has met the output file (and
  // left it out) so far, in walk order.
  const std::vector<std::string>& output_file_paths() const {
    return output_file_paths_;
  }

 private:
  // A directory entry as listed: its name, the listing's type hint and its
  // inode number.
  struct ListedEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    ino_t inode = 0;
  };
  // One directory on the way from the pack directory to the current entry.
  struct Listing {
    // Its name is relative_[name_start, name_end); the pack directory has
    // none. relative_[0, name_end) is its relative path.
    std::size_t name_start = 0;
    std::size_t name_end = 0;
    FileIdentity identity;
    bool temporary_files_here = false;
    // Null while closed. A handle opened again has no listing: what was
    // left to list was read ahead.
    std::shared_ptr<DirectoryHandle> handle;
    bool listed_to_end = false;
    std::deque<ListedEntry> read_ahead;
    std::optional<IoError> read_ahead_error;  // after the read-ahead entries
  };

  // Opens the directory `name` of the current directory (the pack directory
  // when the stack is empty), following a link only when `is_link`; an
  // error item when that fails, loops or leads out of the pack.
  std::optional<WalkItem> enter(const std::string& name, bool is_link);
  // The entry of the link `name` of the current directory to a file, under
  // the relative path `relative_part`; an error item when that leads out
  // of the pack or cannot be followed.
  WalkItem linked_file(const std::string& name, std::string relative_part);
  // Whether `directory` is one of the walk's open directories.
  bool on_the_way(const FileIdentity& directory) const;
  // Gives the current directory, whose handle was closed, a handle again
  // before its read-ahead entries are looked at; `left`, if any, is the
  // handle of a directory just left, `levels_up` levels below it. An error
  // item when that fails.
  std::optional<WalkItem> reopen(const std::shared_ptr<DirectoryHandle>& left, std::size_t levels_up);
  // The directory's next entry ("." and ".." left out), its listing
  // error, or nullopt at its end.
  std::optional<std::expected<ListedEntry, IoError>> next_listed(Listing& listing);
  void close_handle(Listing& listing);
  // Makes room for one more handle: reads the rest of the oldest open
  // directory into memory and closes it.
  void make_room();
  std::filesystem::path full_path(std::string_view relative) const;
  std::string_view name_of(const Listing& listing) const;

  std::filesystem::path pack_directory_;
  bool ignore_system_and_hidden_files_;
  WalkExclusions exclusions_;
  bool started_ = false;
  std::vector<Listing> stack_;
  // The relative path of the current directory.
  std::string relative_;
  std::size_t open_handles_ = 0;
  std::vector<std::string> output_file_paths_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_VFS_FILE_WALK_H_

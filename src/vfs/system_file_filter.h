// The rule that leaves system and hidden files out of the pack walk.
// Comparisons are byte for byte and case-sensitive; the file names apply
// only to regular files and the directory names only to other entries.
#ifndef MARROWKIT_SRC_VFS_SYSTEM_FILE_FILTER_H_
#define MARROWKIT_SRC_VFS_SYSTEM_FILE_FILTER_H_

#include <string_view>

namespace marrowkit {

// `name`: the entry's last path component as text (invalid sequences
// replaced by U+FFFD); `is_regular_file`: the type of the entry, or of the
// link's target for a link. True when the walk leaves the entry out:
// - any name starting with ".";
// - a regular file named Thumbs.db, ehthumbs.db, ehthumbs_vista.db,
//   Desktop.ini or desktop.ini, or ending in .lnk, .orig, .bak or .tmp;
// - anything else named __MACOSX, $RECYCLE.BIN, Temporary Items or
//   Network Trash Folder.
bool is_system_or_hidden_file(std::string_view name, bool is_regular_file);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_VFS_SYSTEM_FILE_FILTER_H_

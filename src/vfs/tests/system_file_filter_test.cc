/*
 * Runs a table of names through the filter, each once as a regular file and once as another entry,
 * since the same name can give different answers.
 */
#include "src/vfs/system_file_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace marrowkit {
namespace {

TEST(SystemFileFilter, FileNamesApplyToFilesAndDirectoryNamesToDirectories) {
  struct Case {
    std::string name;
    bool rejected_as_file;
    bool rejected_as_directory;
  };
  // ".bak" is rejected both ways because of its leading dot, "old.bak" only as a file because of
  // its ending. The rows differing only in case or by a leading space show that names must match
  // exactly.
  const Case cases[] = {
      {".hidden", true, true},          {".", true, true},
      {"Thumbs.db", true, false},       {"thumbs.db", false, false},
      {"ehthumbs.db", true, false},     {"ehthumbs_vista.db", true, false},
      {"Desktop.ini", true, false},     {"desktop.ini", true, false},
      {"DESKTOP.INI", false, false},    {"notes.tmp", true, false},
      {"notes.TMP", false, false},      {"link.lnk", true, false},
      {"model.json.orig", true, false}, {"backup.bak", true, false},
      {"old.bak", true, false},         {".bak", true, true},
      {" Thumbs.db", false, false},  // no trimming
      {"__MACOSX", false, true},        {"$RECYCLE.BIN", false, true},
      {"Temporary Items", false, true}, {"Network Trash Folder", false, true},
      {"__macosx", false, false},       {"pack.png", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_system_or_hidden_file(c.name, true), c.rejected_as_file) << c.name;
    EXPECT_EQ(is_system_or_hidden_file(c.name, false), c.rejected_as_directory) << c.name;
  }
}

}  // namespace
}  // namespace marrowkit

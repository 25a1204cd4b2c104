#include "src/vfs/file_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/vfs/os_fs.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

using testing::TempDir;

struct Walked {
  std::vector<std::string> files;   // relative paths, sorted
  std::vector<std::string> errors;  // error texts, sorted
};

Walked walk(const std::filesystem::path& root, bool ignore_system_and_hidden_files) {
  Walked walked;
  FileIterator files = OsFilesystem().file_iterator(root, ignore_system_and_hidden_files);
  while (auto item = files.next()) {
    if (item->has_value()) {
      EXPECT_EQ((*item)->file_path, root / (*item)->relative_path.text());
      walked.files.push_back((*item)->relative_path.text());
    } else {
      walked.errors.push_back(item->error().text());
    }
  }
  std::ranges::sort(walked.files);
  std::ranges::sort(walked.errors);
  return walked;
}

void link(const std::filesystem::path& target, const std::filesystem::path& link_path) {
  ASSERT_EQ(::symlink(target.c_str(), link_path.c_str()), 0) << link_path;
}

// A pack with system and hidden files, links and names the walk must
// report, plus a directory outside it that a link leads to.
class PackTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file :
         {"pack.png", "Thumbs.db", "thumbs.db", "Desktop.ini", "DESKTOP.INI", "notes.tmp", "notes.TMP", "link.lnk",
          "model.json.orig", "backup.bak", ".hidden_file", "Thumbs.db_dir/Thumbs.db/inner.txt", "__MACOSX/x.png",
          "files/__MACOSX", "old.bak/y.txt", ".hidden_dir/z.txt", "assets/minecraft/textures/block/stone.png"}) {
      pack.write(file, "x");
    }
    outside.write("o.txt", "o");
    link(outside.path(), pack.path() / "outside_link");
    link(pack.path(), pack.path() / "assets" / "root_link");
    link("missing", pack.path() / "broken");
    link("missing", pack.path() / ".#lock");  // a dangling hidden link
    pack.write("bad\xFFname.txt");
  }

  std::string root() const {
    return pack.path().string();
  }

  TempDir pack;
  TempDir outside;
};

TEST_F(PackTree, FilterLeavesOutSystemAndHiddenEntries) {
  const Walked walked = walk(pack.path(), true);
  EXPECT_EQ(walked.files, (std::vector<std::string>{
                              "DESKTOP.INI",
                              "Thumbs.db_dir/Thumbs.db/inner.txt",
                              "assets/minecraft/textures/block/stone.png",
                              "files/__MACOSX",
                              "notes.TMP",
                              "old.bak/y.txt",
                              "outside_link/o.txt",
                              "pack.png",
                              "thumbs.db",
                          }));
  ASSERT_EQ(walked.errors.size(), 3u);
  EXPECT_TRUE(walked.errors[0].starts_with("File system loop found: " + root() +
                                           "/assets/root_link points to an "
                                           "ancestor " +
                                           root()))
      << walked.errors[0];
  EXPECT_TRUE(walked.errors[1].starts_with("IO error for operation on " + root() + "/broken: ")) << walked.errors[1];
  EXPECT_TRUE(walked.errors[1].ends_with(" (os error 2)")) << walked.errors[1];
  EXPECT_EQ(walked.errors[2], "The path contains non UTF-8 characters: bad\xEF\xBF\xBDname.txt");
}

TEST_F(PackTree, WithoutTheFilterEveryFileIsWalked) {
  const Walked walked = walk(pack.path(), false);
  EXPECT_EQ(walked.files, (std::vector<std::string>{
                              ".hidden_dir/z.txt",
                              ".hidden_file",
                              "DESKTOP.INI",
                              "Desktop.ini",
                              "Thumbs.db",
                              "Thumbs.db_dir/Thumbs.db/inner.txt",
                              "__MACOSX/x.png",
                              "assets/minecraft/textures/block/stone.png",
                              "backup.bak",
                              "files/__MACOSX",
                              "link.lnk",
                              "model.json.orig",
                              "notes.TMP",
                              "notes.tmp",
                              "old.bak/y.txt",
                              "outside_link/o.txt",
                              "pack.png",
                              "thumbs.db",
                          }));
  // The loop, both dangling links and the non-UTF-8 name.
  ASSERT_EQ(walked.errors.size(), 4u);
  EXPECT_TRUE(walked.errors[1].starts_with("IO error for operation on " + root() + "/.#lock: "));
}

TEST(FileWalk, MissingPackDirectoryGivesOneErrorItem) {
  TempDir dir;
  const Walked walked = walk(dir.path() / "missing", true);
  EXPECT_TRUE(walked.files.empty());
  ASSERT_EQ(walked.errors.size(), 1u);
  EXPECT_TRUE(walked.errors[0].starts_with("IO error for operation on " + (dir.path() / "missing").string() + ": "));
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(FileWalk, KeepsAtMostTenDirectoriesOpen) {
  TempDir pack;
  std::vector<std::string> expected;
  std::string directory;
  for (int depth = 0; depth < 16; ++depth) {
    directory.append("d").append(std::to_string(depth)).append("/");
    for (const char* name : {"a", "z"}) {
      pack.write(directory + name);
      expected.push_back(directory + name);
    }
  }
  std::ranges::sort(expected);

  const std::size_t before = open_descriptors();
  std::size_t most = 0;
  std::vector<std::string> walked;
  FileIterator files(pack.path(), true);
  while (auto item = files.next()) {
    ASSERT_TRUE(item->has_value());
    walked.push_back((*item)->relative_path.text());
    most = std::max(most, open_descriptors() - before);
  }
  std::ranges::sort(walked);
  EXPECT_EQ(walked, expected);
  EXPECT_LE(most, FileIterator::kMaxOpenDirectories);
  EXPECT_GE(most, FileIterator::kMaxOpenDirectories - 1);
}

// Removes a tree whose full paths are too long for the path-based calls.
void remove_deep_tree(int parent_fd, const char* name) {
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    DIR* dir = ::fdopendir(fd);
    std::vector<std::string> children;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string child = entry->d_name;
      if (child != "." && child != "..") children.push_back(child);
    }
    for (const std::string& child : children) {
      if (::unlinkat(fd, child.c_str(), 0) != 0) remove_deep_tree(fd, child.c_str());
    }
    ::closedir(dir);
  }
  ::unlinkat(parent_fd, name, AT_REMOVEDIR);
}

TEST(FileWalk, ADirectoryThatCannotBeListedGivesAnErrorAndTheWalkGoesOn) {
  TempDir pack;
  pack.write("before.txt");
  pack.write("after/x.txt");
  // Nest 255-byte names until the full path exceeds what open() takes.
  const std::string long_name(255, 'n');
  int fd = ::open(pack.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string relative;
  for (int depth = 0; depth < 17; ++depth) {
    ASSERT_EQ(::mkdirat(fd, long_name.c_str(), 0700), 0);
    const int child = ::openat(fd, long_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = child;
    relative += (depth ? "/" : "") + long_name;
  }
  ::close(fd);

  const Walked walked = walk(pack.path(), true);
  const int root_fd = ::open(pack.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  remove_deep_tree(root_fd, long_name.c_str());
  ::close(root_fd);

  EXPECT_EQ(walked.files, (std::vector<std::string>{"after/x.txt", "before.txt"}));
  ASSERT_EQ(walked.errors.size(), 1u);
  EXPECT_TRUE(walked.errors[0].starts_with("IO error for operation on " + pack.path().string() + "/" + long_name))
      << walked.errors[0];
  EXPECT_TRUE(walked.errors[0].ends_with(" (os error 36)")) << walked.errors[0];
}

}  // namespace
}  // namespace marrowkit

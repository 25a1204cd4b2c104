/*
 * Runs the pack walk over real temporary trees and checks the files and error texts it gives, the
 * descriptors and memory it holds, and the links it follows. Simple cases drain a FileIterator
 * into sorted lists and compare these whole; the descriptor tests also open each file and count
 * the entries of /proc/self/fd as they go. Trees too deep for path-based calls are built and taken
 * down one openat at a time, inside the test that needs them. Expected lists are sorted too, so no
 * test depends on the order in which a directory is read.
 */
#include "src/vfs/file_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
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
      // The full path is the root as it was passed plus the relative path, whichever directory
      // handle the entry is opened through.
      EXPECT_EQ((*item)->file_path, root / (*item)->relative_path.text());
      walked.files.push_back((*item)->relative_path.text());
    } else {
      // An error item does not end the walk; only an empty result from next() does.
      walked.errors.push_back(item->error().text());
    }
  }
  std::ranges::sort(walked.files);
  std::ranges::sort(walked.errors);
  return walked;
}

// ASSERT_EQ needs a function returning void, and a failure leaves only this function: the calling
// test goes on with the link missing.
void link(const std::filesystem::path& target, const std::filesystem::path& link_path) {
  ASSERT_EQ(::symlink(target.c_str(), link_path.c_str()), 0) << link_path;
}

// A pack with system and hidden files, links and names the walk must
// report, plus a directory outside it that a link leads to.
class PackTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names come in pairs that differ in letter case, and filtered names also appear on the other
    // kind of entry: Thumbs.db and old.bak as directories, __MACOSX as a file. A filter that
    // ignored case or the entry's type would change the lists below.
    for (const char* file :
         {"pack.png", "Thumbs.db", "thumbs.db", "Desktop.ini", "DESKTOP.INI", "notes.tmp", "notes.TMP", "link.lnk",
          "model.json.orig", "backup.bak", ".hidden_file", "Thumbs.db_dir/Thumbs.db/inner.txt", "__MACOSX/x.png",
          "files/__MACOSX", "old.bak/y.txt", ".hidden_dir/z.txt", "assets/minecraft/textures/block/stone.png"}) {
      pack.write(file, "x");
    }
    outside.write("o.txt", "o");
    link(outside.path(), pack.path() / "outside_link");
    // Leads to a directory above itself, so following it would never end. The walk must report it
    // as a loop although its target lies inside the pack.
    link(pack.path(), pack.path() / "assets" / "root_link");
    link("missing", pack.path() / "broken");
    link("missing", pack.path() / ".#lock");  // a dangling hidden link
    // The byte FF occurs in no valid UTF-8 text. The escape ends before "n", which is no
    // hexadecimal digit.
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
                              "pack.png",
                              "thumbs.db",
                          }));
  // The sorted texts begin with "File", "IO", "Symbolic" and "The", which fixes the index of each
  // error. The dangling ".#lock" is missing here: its leading dot leaves it out before its absent
  // target can become an error.
  ASSERT_EQ(walked.errors.size(), 4u);
  EXPECT_TRUE(walked.errors[0].starts_with("File system loop found: " + root() +
                                           "/assets/root_link points to an "
                                           "ancestor " +
                                           root()))
      << walked.errors[0];
  EXPECT_TRUE(walked.errors[1].starts_with("IO error for operation on " + root() + "/broken: ")) << walked.errors[1];
  // Error 2 is ENOENT: the link exists, its target does not.
  EXPECT_TRUE(walked.errors[1].ends_with(" (os error 2)")) << walked.errors[1];
  EXPECT_EQ(walked.errors[2],
            "Symbolic link not followed: " + root() + "/outside_link leads outside the pack directory");
  EXPECT_EQ(walked.errors[3], "The path contains non UTF-8 characters: bad\xEF\xBF\xBDname.txt");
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
                              "pack.png",
                              "thumbs.db",
                          }));
  // The loop, both dangling links, the link out and the non-UTF-8 name.
  ASSERT_EQ(walked.errors.size(), 5u);
  // The loop is errors[0]. Of the two IO errors "/.#lock" sorts before "/broken", as "." is a
  // lower byte than "b".
  EXPECT_TRUE(walked.errors[1].starts_with("IO error for operation on " + root() + "/.#lock: "));
}

TEST(FileWalk, MissingPackDirectoryGivesOneErrorItem) {
  TempDir dir;
  // Making the iterator for a missing directory does not fail by itself; the failure arrives as
  // the first item, and the walk then ends.
  const Walked walked = walk(dir.path() / "missing", true);
  EXPECT_TRUE(walked.files.empty());
  ASSERT_EQ(walked.errors.size(), 1u);
  EXPECT_TRUE(walked.errors[0].starts_with("IO error for operation on " + (dir.path() / "missing").string() + ": "));
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  // Reading /proc/self/fd takes a descriptor of its own, which is counted too. It is part of each
  // count, so it cancels out when two counts are subtracted.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

struct CountedWalk {
  std::vector<std::string> files;  // sorted
  // The most descriptors the walk held open after an item.
  std::size_t most_open = 0;
};

// Walks `root` (with the filter), opening every file walked, which must
// give no error item.
CountedWalk walk_counting_descriptors(const std::filesystem::path& root) {
  // Taken before the iterator exists, so whatever the iterator opens counts as the walk's.
  const std::size_t before = open_descriptors();
  CountedWalk walked;
  FileIterator files(root, true);
  while (auto item = files.next()) {
    if (!item->has_value()) {
      ADD_FAILURE() << item->error().text();
      continue;
    }
    walked.files.push_back((*item)->relative_path.text());
    // The opened file is a temporary and is gone before the count on the next line, while `item`
    // still holds its directory handle. The maximum thus covers the walk and the entry it has just
    // given, not the file.
    EXPECT_TRUE(OsFilesystem().open_with_metadata(**item).has_value()) << walked.files.back();
    walked.most_open = std::max(walked.most_open, open_descriptors() - before);
  }
  std::ranges::sort(walked.files);
  return walked;
}

TEST(FileWalk, KeepsAtMostTenDirectoriesOpen) {
  TempDir pack;
  std::vector<std::string> expected;
  std::string directory;
  // Sixteen nested directories and the pack directory make 17, more than may stay open, so the
  // walk has to close some on its way down. `directory` grows from "d0/" to "d0/d1/" and so on,
  // with two files in each.
  for (int depth = 0; depth < 16; ++depth) {
    directory.append("d").append(std::to_string(depth)).append("/");
    for (const char* name : {"a", "z"}) {
      pack.write(directory + name);
      expected.push_back(directory + name);
    }
  }
  std::ranges::sort(expected);

  const CountedWalk walked = walk_counting_descriptors(pack.path());
  EXPECT_EQ(walked.files, expected);
  EXPECT_LE(walked.most_open, FileIterator::kMaxOpenDirectories);
  // The lower bound shows that the walk really came up to its limit; without it, a walk that
  // closed each directory at once would pass as well.
  EXPECT_GE(walked.most_open, FileIterator::kMaxOpenDirectories - 1);
}

// Removes a tree whose full paths are too long for the path-based calls.
void remove_deep_tree(int parent_fd, const char* name) {
  // O_NOFOLLOW keeps the removal from descending through a link. When the open fails, only the
  // last unlinkat is tried.
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    // The stream takes over `fd`, which closedir closes at the end, so it has no close of its own
    // and stays usable for the unlinkat calls before that.
    DIR* dir = ::fdopendir(fd);
    std::vector<std::string> children;
    // The names are gathered first, so that the directory is not changed while it is being read.
    while (const dirent* entry = ::readdir(dir)) {
      const std::string child = entry->d_name;
      if (child != "." && child != "..") children.push_back(child);
    }
    for (const std::string& child : children) {
      // Without AT_REMOVEDIR unlinkat fails on a directory, and that failure is what chooses the
      // recursion. Each level keeps its descriptor until its children are gone: 600 levels hold
      // 600 at once.
      if (::unlinkat(fd, child.c_str(), 0) != 0) remove_deep_tree(fd, child.c_str());
    }
    ::closedir(dir);
  }
  ::unlinkat(parent_fd, name, AT_REMOVEDIR);
}

// Makes `levels` nested directories named `name` below `root`, calling
// `in_each(fd, level)` in each (level 1 is the first); paths are formed
// relative to each directory, since the whole ones outgrow what open() takes.
void make_deep_tree(const std::filesystem::path& root, int levels, const std::string& name,
                    const std::function<void(int fd, int level)>& in_each) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 1; level <= levels; ++level) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
    // The child is opened through its parent before the parent is closed, so no more than two
    // levels are open at a time, however deep the tree gets.
    const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = child;
    // The callback borrows `fd` and must leave it open: the next level is made through it.
    in_each(fd, level);
  }
  ::close(fd);
}

void write_at(int directory_fd, const char* name, std::string_view contents) {
  const int fd = ::openat(directory_fd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
  ::close(fd);
}

// For "d", 2 and "f" the result is "d/d/f".
std::string repeated_path(const std::string& name, int levels, const std::string& file) {
  std::string path;
  for (int level = 0; level < levels; ++level) path += name + "/";
  return path + file;
}

// Only the relative-path rule bounds the paths walked: a file far beyond
// what open() takes is walked and opened, and one past 65535 bytes is the
// TooBig error item, after which the walk goes on.
TEST(FileWalk, PathsAreBoundOnlyByTheRelativePathRule) {
  TempDir pack;
  pack.write("before.txt");
  pack.write("after/x.txt");
  // 255 bytes is the longest name common Linux file systems take. With its "/" each level adds 256
  // bytes to the path.
  const std::string long_name(255, 'n');
  make_deep_tree(pack.path(), 258, long_name, [](int fd, int level) {
    // 17 x 256 = 4352 bytes, already past the 4096 of PATH_MAX, yet far below the relative path's
    // limit.
    if (level == 17) write_at(fd, "deep.txt", "deep");
    // 258 x 256 = 66048 bytes before the file name, past 65535. The directories on the way that
    // are too long themselves give no error item: exactly one error is expected, the one for this
    // file.
    if (level == 258) write_at(fd, "too_deep.txt", "deeper");
  });

  std::vector<std::string> files;
  std::vector<std::string> errors;
  FileIterator walk = OsFilesystem().file_iterator(pack.path(), true);
  while (auto item = walk.next()) {
    if (!item->has_value()) {
      errors.push_back(item->error().text());
      continue;
    }
    files.push_back((*item)->relative_path.text());
    if ((*item)->relative_path.text().ends_with("deep.txt")) {
      auto opened = OsFilesystem().open_with_metadata(**item);
      ASSERT_TRUE(opened.has_value()) << opened.error().text();
      // The four bytes of "deep": the file behind the long path was reached, not merely listed.
      EXPECT_EQ(opened->size_hint, 4u);
    }
  }
  const int root_fd = ::open(pack.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  remove_deep_tree(root_fd, long_name.c_str());
  ::close(root_fd);

  std::ranges::sort(files);
  EXPECT_EQ(files, (std::vector<std::string>{"after/x.txt", "before.txt", repeated_path(long_name, 17, "deep.txt")}));
  EXPECT_EQ(errors, std::vector<std::string>{"The path exceeds the 65535 bytes size limit"});
}

// The walk keeps each directory's name once: its memory at the bottom of a
// deep tree is about one path, not one path per level.
TEST(FileWalk, MemoryGrowsLinearlyWithTheDepth) {
  TempDir pack;
  const std::string name(100, 'd');
  // 600 x 101 = 60600 bytes plus "bottom.json" stays below 65535, so the file at the bottom is
  // still a valid entry.
  constexpr int kLevels = 600;
  make_deep_tree(pack.path(), kLevels, name, [](int fd, int level) {
    if (level == kLevels) write_at(fd, "bottom.json", "{}");
  });
  // Bytes in allocated blocks, taken after the tree is built so that building it does not count.
  const std::size_t before = mallinfo2().uordblks;
  std::size_t at_bottom = 0;
  std::vector<std::string> files;
  {
    FileIterator walk = OsFilesystem().file_iterator(pack.path(), true);
    while (auto item = walk.next()) {
      ASSERT_TRUE(item->has_value()) << item->error().text();
      // The only file lies at the deepest level, so this sample is taken while the walk holds its
      // state for all 600 levels and the item's path is alive.
      at_bottom = mallinfo2().uordblks;
      files.push_back((*item)->relative_path.text());
    }
  }
  const int root_fd = ::open(pack.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  remove_deep_tree(root_fd, name.c_str());
  ::close(root_fd);

  EXPECT_EQ(files, std::vector<std::string>{repeated_path(name, kLevels, "bottom.json")});
  // Per-level paths would hold 600 x 600 x 101 / 2 bytes, about 18 MB.
  EXPECT_LT(at_bottom - std::min(at_bottom, before), std::size_t{4} << 20);
}

// Directories closed on the way down are opened again for what is left of
// them: through ".." where that leads back to them, name by name where a
// link led into them.
TEST(FileWalk, ClosedDirectoriesAreOpenedAgainAlsoBehindLinks) {
  TempDir pack;
  // Appending, not adding, strings: g++ 12 warns wrongly about the latter.
  const auto numbered = [](std::string text, int i) { return text.append(std::to_string(i)); };
  std::vector<std::string> expected;
  std::string directory;
  for (int level = 0; level < 14; ++level) {
    directory.append(numbered("o", level)).append("/");
    for (int i = 0; i < 6; ++i) {
      pack.write(std::string("tree/").append(directory).append(numbered("f", i)));
      expected.push_back(std::string("tree/").append(directory).append(numbered("f", i)));
      // The link `deep` stands for tree/o0, so the three characters "o0/" are cut off:
      // tree/o0/o1/f2 is expected again as deep/o1/f2.
      if (level > 0) expected.push_back(std::string("deep/").append(directory.substr(3)).append(numbered("f", i)));
    }
  }
  for (int i = 0; i < 6; ++i) expected.push_back(numbered("deep/f", i));
  // The link's text counts from the pack directory. From the directory behind it ".." leads to
  // `tree`, not back to the pack directory, so the walk cannot return that way and must find its
  // place by name.
  link("tree/o0", pack.path() / "deep");
  // Many files beside the two directories make it likely that the pack directory still has unread
  // entries when the walk goes down and closes it. Losing or repeating its place would show in the
  // list.
  for (int i = 0; i < 20; ++i) {
    pack.write(numbered("p", i));
    expected.push_back(numbered("p", i));
  }
  std::ranges::sort(expected);

  const CountedWalk walked = walk_counting_descriptors(pack.path());
  EXPECT_EQ(walked.files, expected);
  EXPECT_LE(walked.most_open, FileIterator::kMaxOpenDirectories);
}

// A link is followed only when what it leads to lies inside the pack
// directory, however it gets there; one that leads out is an error item
// naming it, and nothing behind it is walked.
TEST(FileWalk, LinksAreFollowedOnlyInsideThePack) {
  TempDir pack;
  TempDir outside;
  pack.write("assets/a.txt", "a");
  pack.write("assets/sub/b.txt", "b");
  outside.write("secret.txt", "secret");
  outside.write("secrets/s.txt", "secret");
  // Both links lie outside and lead back in. They let links of the pack leave it on the way and
  // still end inside.
  link(pack.path(), outside.path() / "pack_link");
  link(pack.path() / "assets", outside.path() / "back");
  // Counted from `assets`, since a relative link is read from the directory it lies in.
  const std::filesystem::path out_of_assets = std::filesystem::relative(outside.path(), pack.path() / "assets");

  link("../a.txt", pack.path() / "assets/sub/up");
  link("assets/a.txt", pack.path() / "relative");
  link(pack.path() / "assets/a.txt", pack.path() / "absolute");
  link(outside.path() / "pack_link/assets/a.txt", pack.path() / "through_a_link");
  link(outside.path() / "back/sub/b.txt", pack.path() / "back_in");
  // Two hops, both inside: `relative`, then assets/a.txt.
  link("relative", pack.path() / "chained");
  link("assets/sub", pack.path() / "linked_dir");
  link(outside.path() / "secret.txt", pack.path() / "secret");
  link(out_of_assets / "secret.txt", pack.path() / "assets/escape");
  // The first hop stays in the pack and reaches the link `secret`; only the second leads out.
  // Checking the first target alone would let it through.
  link("../secret", pack.path() / "assets/hop");
  link(outside.path() / "secrets", pack.path() / "secrets");
  link("..", pack.path() / "parent");
  link("/", pack.path() / "root");
  // The system resolves pack_link before "..", so this is the directory above the pack, not
  // `outside`.
  link(outside.path() / "pack_link/..", pack.path() / "dots");

  // The pack directory may itself be reached through a link.
  for (const std::filesystem::path& root : {pack.path(), outside.path() / "pack_link"}) {
    SCOPED_TRACE(root);
    std::vector<std::string> files;
    std::vector<std::string> errors;
    FileIterator walk = OsFilesystem().file_iterator(root, false);
    while (auto item = walk.next()) {
      if (!item->has_value()) {
        errors.push_back(item->error().text());
        continue;
      }
      auto opened = OsFilesystem().open_with_metadata(**item);
      ASSERT_TRUE(opened.has_value()) << opened.error().text();
      // Sixteen bytes hold any of the contents written here, so a file read from outside would
      // show as "=secret" in the list.
      std::vector<std::uint8_t> content(16);
      content.resize(*opened->reader->read(content));
      files.push_back((*item)->relative_path.text() + "=" + std::string(content.begin(), content.end()));
    }
    std::ranges::sort(files);
    std::ranges::sort(errors);
    // The content after "=" tells which file a link really reached. The files of assets/sub appear
    // twice, the second time below linked_dir.
    EXPECT_EQ(files, (std::vector<std::string>{"absolute=a", "assets/a.txt=a", "assets/sub/b.txt=b", "assets/sub/up=a",
                                               "back_in=b", "chained=a", "linked_dir/b.txt=b", "linked_dir/up=a",
                                               "relative=a", "through_a_link=a"}));
    std::vector<std::string> expected_errors;
    // Already in sorted order: the texts differ first in the name, and "secret" comes before
    // "secrets" because a space follows it.
    for (const char* name : {"assets/escape", "assets/hop", "dots", "parent", "root", "secret", "secrets"}) {
      expected_errors.push_back("Symbolic link not followed: " + (root / name).string() +
                                " leads outside the pack directory");
    }
    EXPECT_EQ(errors, expected_errors);
  }
}

}  // namespace
}  // namespace marrowkit

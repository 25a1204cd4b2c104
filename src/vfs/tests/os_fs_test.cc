/*
 * Checks on a real file system what opening a file reports and reads, which paths it refuses, and
 * how names beside a file are looked up. Some tests open a plain path. Others collect entries from
 * a finished walk, change the directory and only then use the entries, to show that these stay
 * bound to the directory and name the walk found.
 */
#include "src/vfs/os_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "src/util/unique_fd.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

using testing::TempDir;

std::string pattern_bytes(std::size_t size) {
  std::string out(size, '\0');
  // Makes bytes that vary with their index. For i = 1, 7919 >> 3 is 989, of which the low byte,
  // 221, is kept.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7919) >> 3);
  return out;
}

TEST(OsFilesystemOpen, ReadsTheFileWithItsSizeAndModificationTime) {
  TempDir dir;
  const std::string contents = pattern_bytes(20'000);
  const auto path = dir.write("a.nbt", contents);
  // 2100-01-01T00:00:00.1234567Z, later than the status change.
  const timespec times[2] = {{0, UTIME_OMIT}, {4'102'444'800, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ::symlink("a.nbt", (dir.path() / "link").c_str());

  for (const auto& opened_path : {path, dir.path() / "link"}) {
    auto file = OsFilesystem().open(opened_path);
    ASSERT_TRUE(file.has_value()) << file.error().text();
    EXPECT_EQ(file->size_hint, 20'000u);
    // Ticks of 100 ns since 1601: (11,644,473,600 + 4,102,444,800) seconds x 10,000,000, plus
    // 123,456,789 ns / 100 = 1,234,567 with the rest dropped.
    EXPECT_EQ(file->modification_time, 157'469'184'001'234'567u);

    // Small reads come from the buffer, large ones straight from the file;
    // either way the bytes arrive in order.
    std::string read_back;
    // One round asks for 28,495 bytes, more than the file has, but a read may give fewer than
    // asked, so the sizes repeat until the end.
    const std::size_t sizes[] = {1, 100, 9000, 10, 8192, 3000, 8192};
    for (std::size_t i = 0;; ++i) {
      std::vector<std::uint8_t> out(sizes[i % std::size(sizes)]);
      auto got = file->reader->read(out);
      ASSERT_TRUE(got.has_value());
      // No size in the list is 0, so a result of 0 can only mean the end of the file.
      if (*got == 0) break;
      EXPECT_LE(*got, out.size());
      read_back.append(reinterpret_cast<const char*>(out.data()), *got);
    }
    EXPECT_EQ(read_back, contents);
  }
}

// A file copied with its old modification time (cp -p, rsync -a, unzip)
// changed when it was put in place: its last change is its status change,
// which no copying tool can set back.
TEST(OsFilesystemOpen, AnOlderModificationTimeGivesWayToTheStatusChange) {
  TempDir dir;
  const auto path = dir.write("a.nbt", "restored");
  // 2021-01-01T00:00:00Z
  const timespec times[2] = {{0, UTIME_OMIT}, {1'609'459'200, 0}};
  // Setting the times is itself a status change, so st_ctim becomes the present while the
  // modification time goes back to 2021.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat metadata;
  ASSERT_EQ(::stat(path.c_str(), &metadata), 0);
  auto file = OsFilesystem().open(path);
  ASSERT_TRUE(file.has_value()) << file.error().text();
  EXPECT_EQ(file->modification_time, unix_time_to_ticks_since_1601(metadata.st_ctim.tv_sec, metadata.st_ctim.tv_nsec));
  // The 2021 time in the same ticks: the reported time must be later than the one set.
  EXPECT_GT(file->modification_time, 132'539'328'000'000'000u);
}

TEST(OsFilesystemOpen, EmptyFileHasSizeHintZero) {
  TempDir dir;
  auto file = OsFilesystem().open(dir.write("empty.txt"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->size_hint, 0u);
  std::vector<std::uint8_t> out(10);
  EXPECT_EQ(file->reader->read(out), 0u);
}

TEST(OsFilesystemOpen, OnlyRegularFilesOpen) {
  TempDir dir;
  dir.mkdir("directory");
  // Nobody writes to this fifo, so a plain blocking open for reading would hang the test instead
  // of returning an error.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  UniqueFd socket_fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir.path() / "socket").string();
  // Strictly less, because the terminating zero copied below needs a byte too.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  // bind is what creates the socket's entry in the directory.
  ASSERT_EQ(::bind(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::filesystem::path path;
    IoErrorKind kind;
    std::string text_end;
  };
  const Case cases[] = {
      {dir.path() / "missing", IoErrorKind::kNotFound, " (os error 2)"},
      {dir.path() / "directory", IoErrorKind::kOther, " (os error 21)"},
      {dir.path() / "fifo", IoErrorKind::kInvalidInput, "The path does not refer to a regular file"},
      {dir.path() / "socket", IoErrorKind::kInvalidInput, "The path does not refer to a regular file"},
      {"/dev/null", IoErrorKind::kInvalidInput, "The path does not refer to a regular file"},
  };
  for (const Case& c : cases) {
    auto file = OsFilesystem().open(c.path);
    ASSERT_FALSE(file.has_value()) << c.path;
    EXPECT_EQ(file.error().kind(), c.kind) << c.path;
    EXPECT_TRUE(file.error().text().ends_with(c.text_end)) << file.error().text();
  }
}

// A walked file is opened where the walk found it: a link put in place of
// the file, or of a link the walk followed, after the walk is not followed.
TEST(OsFilesystemOpen, AWalkedFileIsNotOpenedThroughALinkMadeSince) {
  TempDir pack;
  TempDir outside;
  pack.write("a.txt", "a");
  pack.write("b.txt", "b");
  const std::filesystem::path secret = outside.write("secret.txt", "secret");
  ASSERT_EQ(::symlink("b.txt", (pack.path() / "link").c_str()), 0);
  // The entries outlive the walk's steps, each with a share of its directory handle.
  std::vector<PackFileEntry> entries;
  FileIterator walk = OsFilesystem().file_iterator(pack.path(), false);
  while (auto item = walk.next()) {
    ASSERT_TRUE(item->has_value()) << item->error().text();
    entries.push_back(std::move(**item));
  }
  ASSERT_EQ(entries.size(), 3u);
  // Both names now lead to the secret. The entry for "link" was resolved during the walk to b.txt,
  // so its new target plays no part and "b" is still read.
  for (const char* name : {"a.txt", "link"}) {
    const std::filesystem::path path = pack.path() / name;
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::symlink(secret.c_str(), path.c_str()), 0);
  }

  for (const PackFileEntry& entry : entries) {
    auto file = OsFilesystem().open_with_metadata(entry);
    std::string read;
    if (file) {
      std::vector<std::uint8_t> out(16);
      // `out` is not resized, so the pointer stays valid whichever argument is evaluated first.
      read.assign(reinterpret_cast<const char*>(out.data()), *file->reader->read(out));
    }
    if (entry.relative_path.text() == "a.txt") {
      ASSERT_FALSE(file.has_value()) << read;
      // Error 40 is ELOOP, which an open that refuses links gives for one.
      EXPECT_TRUE(file.error().text().ends_with(" (os error 40)")) << file.error().text();
    } else {
      EXPECT_EQ(read, "b") << entry.relative_path.text();
    }
  }
}

TEST(OsFilesystemExistsBeside, LooksForTheNameWithTheSuffixInTheFilesDirectory) {
  TempDir dir;
  dir.write("pack/a/flow.png");
  dir.write("pack/a/flow.png.mcmeta");
  dir.write("pack/a/still.png");
  FileIterator walk = OsFilesystem().file_iterator(dir.path() / "pack", false);
  std::map<std::string, PackFileEntry> entries;
  // The walk is finished before the dangling link is made, as that link would arrive as an error
  // item and fail the assertion.
  while (auto item = walk.next()) {
    ASSERT_TRUE(item->has_value());
    entries.emplace((*item)->relative_path.text(), **item);
  }
  ASSERT_TRUE(entries.contains("a/flow.png") && entries.contains("a/still.png"));
  const PackFileEntry& flow = entries.at("a/flow.png");
  const PackFileEntry& still = entries.at("a/still.png");
  ::symlink("nowhere", (dir.path() / "pack/a/still.png.mcmetac").c_str());
  const OsFilesystem filesystem;
  EXPECT_TRUE(filesystem.exists_beside(flow, ".mcmeta"));
  // flow.png.mcmeta exists, but the whole name has to match, not just its beginning.
  EXPECT_FALSE(filesystem.exists_beside(flow, ".mcmetac"));
  EXPECT_FALSE(filesystem.exists_beside(still, ".mcmeta"));
  // This link was made after the walk, so the lookup asks the directory at the time of the call.
  EXPECT_TRUE(filesystem.exists_beside(still, ".mcmetac"));  // a dangling link counts
  // An entry made without a walk is looked up by its path.
  const PackFileEntry by_path{
      .relative_path = flow.relative_path, .file_path = flow.file_path, .directory = nullptr, .name = flow.name};
  EXPECT_TRUE(filesystem.exists_beside(by_path, ".mcmeta"));
  EXPECT_FALSE(filesystem.exists_beside(by_path, ".mcmetac"));
}

}  // namespace
}  // namespace marrowkit

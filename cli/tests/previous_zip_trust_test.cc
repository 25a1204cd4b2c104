// Whole runs over a previous output: what is copied from it and what is
// made anew when the options or the files changed since, when it is
// damaged or when another program wrote it, what the user is told, and
// that the new output reads back whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/tests/program_runner.h"
#include "src/pressle_zip/system_time_sanitizer.h"
#include "src/pressle_zip/uuid_text.h"
#include "src/pressle_zip/zip_format.h"
#include "src/util/system_time.h"
#include "testing/command.h"
#include "testing/files.h"

namespace marrowkit::cli {
namespace {

using marrowkit::testing::Bytes;
using marrowkit::testing::run_command;
using marrowkit::testing::shell_quote;
using testing::crc32_of;
using testing::Outcome;
using testing::run_program;

constexpr std::string_view kSystemId = "3d8e51a2-7c94-4f06-b1e3-5a2c9d7f0846";
constexpr std::string_view kUnusableWarning =
    "The previous ZIP file could not be read. It will not be used to speed up processing. Was the file last "
    "modified by Marrowkit? Cause: ";
constexpr std::string_view kOtherOptionsNotice =
    "- The previous ZIP file was made with other options or by another version of Marrowkit. It will not be used "
    "to speed up processing: every file is processed anew\n";
// 2000-01-01T00:00:00Z, in seconds since the Unix epoch.
constexpr std::int64_t kYear2000 = 946684800;
constexpr std::string_view kModel = "assets/minecraft/models/block/stone.json";

const std::map<std::string, std::string>& pack_files() {
  static const std::map<std::string, std::string> files = [] {
    std::string splashes;
    for (int i = 0; i < 200; ++i) splashes += "Splash number " + std::to_string(i % 17) + "!\n";
    return std::map<std::string, std::string>{
        {"assets/minecraft/texts/end.txt", "the end"},
        {"assets/minecraft/texts/splashes.txt", splashes},
        {"assets/minecraft/texts/credits.txt", "made by hand"},
        // Minified already: its entry holds these bytes.
        {std::string(kModel), "{\"parent\":\"block/cube_all\"}"},
    };
  }();
  return files;
}

// Writes `contents` to the file and dates its last modification in 2000,
// as copying tools that keep modification times do.
void write_dated_2000(const std::filesystem::path& path, std::string_view contents) {
  std::filesystem::create_directories(path.parent_path());
  marrowkit::testing::write_file(path, marrowkit::testing::bytes_of(contents));
  const timespec times[2] = {{kYear2000, 0}, {kYear2000, 0}};
  EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A pack whose files were last modified in 2000, an options file at a
// level, and a temporary directory of its own.
struct Workspace {
  marrowkit::testing::TempDir dir;
  std::string level;

  explicit Workspace(std::string level_name, const std::string& extra = "") : level(std::move(level_name)) {
    dir.mkdir("tmp");
    for (const auto& [name, contents] : pack_files()) write_dated_2000(dir.path() / "pack" / name, contents);
    write_options(extra);
    // The files' status changes lie before the first run's processing times.
    marrowkit::testing::wait_for_the_next_half_second();
  }
  // `extra` after the options every run has; `reformatted` writes the same
  // values in another order and layout, with comments.
  void write_options(const std::string& extra, bool reformatted = false) const {
    if (!reformatted) {
      dir.write("options.toml",
                "pack_directory = \"pack\"\noutput_file_path = \"out.zip\"\nvalidate_pack_metadata_file = false\n"
                "automatic_minecraft_quirks_detection = false\nautomatic_asset_types_mask_detection = false\n"
                "zip_compression_iterations = 1\nzip_spec_conformance_level = \"" +
                    level + "\"\n" + extra);
    } else {
      dir.write("options.toml", "# The same options, written otherwise.\nzip_spec_conformance_level='" + level +
                                    "'\nzip_compression_iterations   =   1  # few\n\n"
                                    "automatic_asset_types_mask_detection=false\n"
                                    "automatic_minecraft_quirks_detection=false\n"
                                    "validate_pack_metadata_file=false\noutput_file_path='out.zip'\n"
                                    "pack_directory = 'pack'\n" +
                                    extra);
    }
  }
  std::filesystem::path out() const {
    return dir.path() / "out.zip";
  }
  Outcome run() const {
    return run_program({"options.toml"},
                       {{"MARROWKIT_SYSTEM_ID", std::string(kSystemId)}, {"TMPDIR", (dir.path() / "tmp").string()}},
                       dir.path().string());
  }
};

// The status the run gave each file.
std::map<std::string, std::string> statuses(const Outcome& outcome) {
  std::map<std::string, std::string> found;
  for (const auto& [name, contents] : pack_files()) {
    const std::string line = "> " + name + ": ";
    const std::size_t at = outcome.err.find(line);
    if (at == std::string::npos) continue;
    const std::size_t start = at + line.size();
    found[name] = outcome.err.substr(start, outcome.err.find('\n', start) - start);
  }
  return found;
}

std::map<std::string, std::string> all_copied() {
  std::map<std::string, std::string> copied;
  for (const auto& [name, contents] : pack_files()) copied[name] = "Copied from previous run";
  return copied;
}

// Python's zipfile: "ok" when every entry's CRC-32 checks out, then each
// entry's name, size and CRC-32 of the bytes read.
std::string python_read(const std::filesystem::path& zip) {
  return run_command(
             "python3 -c 'import sys, zipfile, zlib\n"
             "z = zipfile.ZipFile(sys.argv[1])\n"
             "print(\"ok\" if z.testzip() is None else \"bad \" + z.testzip())\n"
             "for n in sorted(z.namelist()): d = z.read(n); print(n, len(d), zlib.crc32(d))' " +
             shell_quote(zip.string()) + " 2>&1")
      .output;
}

std::string expected_python_read() {
  std::string text = "ok\n";
  for (const auto& [name, contents] : pack_files()) {
    text += name + " " + std::to_string(contents.size()) + " " + std::to_string(crc32_of(contents)) + "\n";
  }
  return text;
}

// The data of the entry `name`, found through the central directory (which
// holds the true names, sizes, offsets and methods at every level) and the
// local header's name length, as the game's reader finds it. No ZIP prefix,
// no ZIP64.
std::string entry_data(const std::filesystem::path& zip, std::string_view name) {
  return run_command(
             "python3 -c 'import struct, sys, zlib\n"
             "b = open(sys.argv[1], \"rb\").read()\n"
             "at = struct.unpack_from(\"<I\", b, b.rindex(b\"PK\\x05\\x06\") + 16)[0]\n"
             "while b[at:at + 4] == b\"PK\\x01\\x02\":\n"
             "  method, size, n, x, c, local = [struct.unpack_from(f, b, at + o)[0] for f, o in\n"
             "    ((\"<H\", 10), (\"<I\", 20), (\"<H\", 28), (\"<H\", 30), (\"<H\", 32), (\"<I\", 42))]\n"
             "  if b[at + 46:at + 46 + n] == sys.argv[2].encode():\n"
             "    data = local + 30 + struct.unpack_from(\"<H\", b, local + 26)[0]\n"
             "    d = b[data:data + size]\n"
             "    sys.stdout.buffer.write(zlib.decompress(d, -15) if method == 8 else d)\n"
             "  at += 46 + n + x + c' " +
             shell_quote(zip.string()) + " " + shell_quote(std::string(name)) + " 2>&1")
      .output;
}

// Where the central directory, which holds the true names, sizes and
// offsets at every level, says an entry lies (no ZIP prefix, no ZIP64).
struct EntryPlace {
  std::size_t central_header;
  std::size_t local_header;
  std::size_t data;
};

EntryPlace find_entry(const Bytes& zip, std::string_view name) {
  // The end record is the last one: the archive comment, when there is
  // one, holds no signature.
  std::size_t end = zip.size() - kEndRecordSize;
  while (end > 0 && u32_at(zip, end) != kEndRecordSignature) --end;
  std::size_t at = u32_at(zip, end + 16);
  while (u32_at(zip, at) == kCentralDirectoryHeaderSignature) {
    const std::size_t name_length = u16_at(zip, at + 28);
    const std::size_t next = at + kCentralDirectoryHeaderFixedSize + name_length + u16_at(zip, at + 30);
    if (std::string_view(reinterpret_cast<const char*>(zip.data()) + at + 46, name_length) == name) {
      const std::size_t local = u32_at(zip, at + 42);
      return {at, local, local + kLocalFileHeaderFixedSize + u16_at(zip, local + 26)};
    }
    at = next;
  }
  ADD_FAILURE() << "no entry " << name;
  return {0, 0, 0};
}

void change_output(const Workspace& w, const std::function<void(Bytes&)>& change) {
  Bytes zip = marrowkit::testing::read_file(w.out());
  change(zip);
  marrowkit::testing::write_file(w.out(), zip);
}

// A damaged entry of our own previous output is made anew from its file,
// with the status of its kind as on a first run; the other entries are
// still copied, no warning is given and the run succeeds. A central
// directory entry that points at another entry's local header is no form
// of ours: the whole previous ZIP is unusable then.
TEST(PreviousZipTrust, ADamagedEntryIsMadeAnew) {
  const std::string end = "assets/minecraft/texts/end.txt";
  const std::string splashes = "assets/minecraft/texts/splashes.txt";
  struct Case {
    std::string name;
    std::string level;
    std::function<void(Bytes&)> damage;
    std::string made_anew;  // empty: every entry, after the warning
  };
  const std::vector<Case> cases = {
      {"a byte of stored data", "high", [&](Bytes& z) { z[find_entry(z, end).data + 2] ^= 0x20; }, end},
      {"a byte of deflated data", "high", [&](Bytes& z) { z[find_entry(z, splashes).data + 9] ^= 0x01; }, splashes},
      {"the local header's CRC-32", "high", [&](Bytes& z) { z[find_entry(z, end).local_header + 14] ^= 0x01; }, end},
      {"the local header's name", "balanced", [&](Bytes& z) { z[find_entry(z, splashes).local_header + 30] ^= 0x01; },
       splashes},
      {"a byte of data at disregard", "disregard", [&](Bytes& z) { z[find_entry(z, end).data + 2] ^= 0x20; }, end},
      {"a byte of deflated data at disregard", "disregard",
       [&](Bytes& z) { z[find_entry(z, splashes).data + 9] ^= 0x01; }, splashes},
      {"an entry pointed at another's local header", "high",
       [&](Bytes& z) {
         const EntryPlace victim = find_entry(z, end);
         const EntryPlace other = find_entry(z, splashes);
         for (std::size_t i = 0; i < 4; ++i) z[victim.central_header + 42 + i] = z[other.central_header + 42 + i];
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w(c.level);
    const Outcome first = w.run();
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const std::map<std::string, std::string> first_statuses = statuses(first);
    change_output(w, c.damage);

    const Outcome second = w.run();
    ASSERT_EQ(second.exit_code, 0) << second.err;
    std::map<std::string, std::string> expected = all_copied();
    if (c.made_anew.empty()) {
      expected = first_statuses;
      EXPECT_NE(second.err.find(kUnusableWarning), std::string::npos) << second.err;
    } else {
      expected[c.made_anew] = first_statuses.at(c.made_anew);
      EXPECT_EQ(second.err.find(kUnusableWarning), std::string::npos) << second.err;
    }
    EXPECT_EQ(statuses(second), expected) << second.err;
    if (c.level != "disregard") {
      EXPECT_EQ(python_read(w.out()), expected_python_read());
    }

    // What was made anew is again copied, whole.
    const Outcome third = w.run();
    ASSERT_EQ(third.exit_code, 0) << third.err;
    EXPECT_EQ(statuses(third), all_copied()) << third.err;
  }
}

// The DOS date and time (local time is UTC here) whose date field, read as
// a processing time under our key, lies after 2000 for data `contents`.
struct DosTime {
  int year, month, day, hour, minute, second;
};
DosTime date_that_decrypts_late(std::string_view contents) {
  const SystemTimeSanitizer cipher(*parse_uuid_text(kSystemId));
  const std::uint32_t crc = crc32_of(contents);
  const SystemTime year_2000 = kUnixEpochSystemTime + kYear2000 * 10'000'000;
  for (int day = 1;; ++day) {
    const DosTime t{2015, 1 + day / 28 % 12, 1 + day % 28, 12, 0, 0};
    const std::uint32_t field = static_cast<std::uint32_t>((t.year - 1980) << 25 | t.month << 21 | t.day << 16 |
                                                           t.hour << 11 | t.minute << 5 | t.second / 2);
    const auto time = cipher.desanitize(field, crc);
    if (time && *time > year_2000) return t;
  }
}

// A ZIP written by another program at the output path is never a source
// of entries, even one whose date fields read as processing times later
// than the pack's files: the run warns, uses none of it and stores the
// pack's own files.
TEST(PreviousZipTrust, AZipOfAnotherProgramIsNeverASourceOfCopies) {
  const std::string name = "assets/minecraft/texts/end.txt";
  const std::string foreign = "not the pack's";
  const DosTime t = date_that_decrypts_late(foreign);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  struct Tool {
    std::string name;
    std::string command;  // run in a folder holding the file `name`, dated `stamp`
  };
  const std::vector<Tool> tools = {
      {"Python's zipfile",
       "python3 -c 'import sys, zipfile\n"
       "z = zipfile.ZipFile(\"foreign.zip\", \"w\")\n"
       "z.writestr(zipfile.ZipInfo(sys.argv[1], (" +
           std::to_string(t.year) + "," + std::to_string(t.month) + "," + std::to_string(t.day) + "," +
           std::to_string(t.hour) + "," + std::to_string(t.minute) + "," + std::to_string(t.second) +
           ")), open(sys.argv[1], \"rb\").read())\n"
           "z.close()' " +
           shell_quote(name)},
      {"zip without extra fields", "zip -q -X -0 foreign.zip " + shell_quote(name)},
  };
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.name);
    Workspace w("high");
    const auto file = w.dir.write("make/" + name, foreign);
    ASSERT_EQ(run_command("TZ=UTC touch -d " + shell_quote(stamp) + " " + shell_quote(file.string())).exit_status, 0);
    const auto made =
        run_command("cd " + shell_quote((w.dir.path() / "make").string()) + " && TZ=UTC " + tool.command + " 2>&1");
    ASSERT_EQ(made.exit_status, 0) << made.output;
    std::filesystem::rename(w.dir.path() / "make/foreign.zip", w.out());

    const Outcome outcome = w.run();
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_NE(outcome.err.find(kUnusableWarning), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("Copied from previous run"), std::string::npos) << outcome.err;
    EXPECT_EQ(python_read(w.out()), expected_python_read());
  }
}

// At the levels that store processing times a second run over unchanged
// files under the same options copies every entry, also when the options
// file was reformatted: what counts is the options' values.
TEST(PreviousZipTrust, UnchangedOptionsCopyEveryEntry) {
  for (const std::string level : {"high", "disregard"}) {
    SCOPED_TRACE(level);
    Workspace w(level);
    const Outcome first = w.run();
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(statuses(first).at(std::string(kModel)), "Minified and debloated");

    for (const bool reformatted : {false, true}) {
      w.write_options("", reformatted);
      const Outcome again = w.run();
      ASSERT_EQ(again.exit_code, 0) << again.err;
      EXPECT_EQ(statuses(again), all_copied()) << again.err;
      EXPECT_EQ(again.err.find("- The previous ZIP file"), std::string::npos) << again.err;
      EXPECT_EQ(entry_data(w.out(), kModel), pack_files().at(std::string(kModel)));
    }
  }
}

// A per-file option added since the previous run changes what the files
// become: the previous ZIP gives no copies, an info line says why, every
// file is made anew with the new options, and the run after copies again.
TEST(PreviousZipTrust, AChangedPerFileOptionMakesEveryFileAnew) {
  for (const std::string level : {"high", "disregard"}) {
    SCOPED_TRACE(level);
    Workspace w(level);
    const Outcome first = w.run();
    ASSERT_EQ(first.exit_code, 0) << first.err;
    std::map<std::string, std::string> expected = statuses(first);
    EXPECT_EQ(entry_data(w.out(), kModel), pack_files().at(std::string(kModel)));

    w.write_options("\"**/*.json\" = { minify_json = false }\n");
    const Outcome second = w.run();
    ASSERT_EQ(second.exit_code, 0) << second.err;
    expected[std::string(kModel)] = "Prettified and debloated";
    EXPECT_EQ(statuses(second), expected) << second.err;
    EXPECT_NE(second.err.find(kOtherOptionsNotice), std::string::npos) << second.err;
    EXPECT_LT(second.err.find(kOtherOptionsNotice), second.err.find("> ")) << second.err;
    EXPECT_EQ(second.err.find(kUnusableWarning), std::string::npos) << second.err;
    EXPECT_EQ(entry_data(w.out(), kModel), "{\n  \"parent\": \"block/cube_all\"\n}");

    const Outcome third = w.run();
    ASSERT_EQ(third.exit_code, 0) << third.err;
    EXPECT_EQ(statuses(third), all_copied()) << third.err;
    EXPECT_EQ(third.err.find("- The previous ZIP file"), std::string::npos) << third.err;
    EXPECT_EQ(entry_data(w.out(), kModel), "{\n  \"parent\": \"block/cube_all\"\n}");
  }
}

// A file replaced by a copy that keeps an older modification time (cp -p,
// rsync -a, unzip, a restore from backup) has changed all the same: its
// status changed after the previous run. It is made anew; the others are
// copied.
TEST(PreviousZipTrust, AFileReplacedByAnOlderCopyIsMadeAnew) {
  for (const std::string level : {"high", "disregard"}) {
    SCOPED_TRACE(level);
    Workspace w(level);
    const Outcome first = w.run();
    ASSERT_EQ(first.exit_code, 0) << first.err;

    write_dated_2000(w.dir.path() / "pack" / kModel, "{\"parent\":\"block/dirt\"}");
    const Outcome second = w.run();
    ASSERT_EQ(second.exit_code, 0) << second.err;
    std::map<std::string, std::string> expected = all_copied();
    expected[std::string(kModel)] = "Minified and debloated";
    EXPECT_EQ(statuses(second), expected) << second.err;
    EXPECT_EQ(entry_data(w.out(), kModel), "{\"parent\":\"block/dirt\"}");
  }
}

}  // namespace
}  // namespace marrowkit::cli

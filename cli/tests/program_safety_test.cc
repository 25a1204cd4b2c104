// Whole runs of the program where the output path, the signals or the
// previous output could cost data: each run's output, what it leaves
// beside it, and its exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/tests/program_runner.h"
#include "cli/tests/test_support.h"
#include "src/pressle_zip/system_time_sanitizer.h"
#include "src/pressle_zip/uuid_text.h"
#include "src/pressle_zip/zip_format.h"
#include "src/util/system_time.h"
#include "testing/command.h"
#include "testing/files.h"

namespace marrowkit::cli {
namespace {

using namespace std::chrono_literals;
using testing::crc32_of;
using testing::Outcome;
using testing::run_program;
using testing::RunningProgram;

constexpr std::string_view kSystemId = "6f9c2d41-8b3e-4a57-9d20-c1e4b7a3f586";

// A directory with a pack, an options file and a temporary directory of
// its own, for runs of the program.
struct Workspace {
  testing::TempDir dir;

  Workspace() {
    dir.mkdir("tmp");
    dir.write("pack/assets/minecraft/texts/end.txt", "the end");
  }
  std::filesystem::path path(const std::string& relative) const {
    return dir.path() / relative;
  }
  std::map<std::string, std::string> env() const {
    return {{"MARROWKIT_SYSTEM_ID", std::string(kSystemId)}, {"TMPDIR", path("tmp").string()}};
  }
  // Options without the pack metadata step and with entries stored as they
  // are, then `extra` lines.
  void write_options(const std::string& output, const std::string& extra = "") const {
    dir.write("options.toml",
              "pack_directory = \"pack\"\noutput_file_path = \"" + output +
                  "\"\nvalidate_pack_metadata_file = false\nautomatic_minecraft_quirks_detection = false\n"
                  "automatic_asset_types_mask_detection = false\nzip_compression_iterations = 0\n" +
                  extra);
  }
  Outcome run() const {
    return run_program({"options.toml"}, env(), dir.path().string());
  }
};

// The names and contents of a ZIP's entries, as Python's zipfile reads them.
std::map<std::string, std::string> zip_contents(const std::filesystem::path& zip) {
  const auto listed = marrowkit::testing::run_command(
      "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "[print(i.filename + \"=\" + z.read(i).hex()) for i in z.infolist()]' " +
      marrowkit::testing::shell_quote(zip.string()) + " 2>&1");
  EXPECT_EQ(listed.exit_status, 0) << listed.output;
  std::map<std::string, std::string> contents;
  std::size_t start = 0;
  for (std::size_t end; (end = listed.output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = listed.output.substr(start, end - start);
    const std::size_t equals = line.rfind('=');
    std::string& data = contents[line.substr(0, equals)];
    for (std::size_t i = equals + 1; i + 1 < line.size(); i += 2) {
      data.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
  }
  return contents;
}

TEST(ProgramOutput, AnOutputThatIsNoRegularFileIsWrittenIntoAndKept) {
  Workspace w;
  ASSERT_EQ(::mkfifo(w.path("pipe.zip").c_str(), 0600), 0);
  w.write_options("pipe.zip");
  Outcome outcome;
  const std::string received = marrowkit::testing::read_fifo_while(w.path("pipe.zip"), [&] { outcome = w.run(); });
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_TRUE(std::filesystem::is_fifo(w.path("pipe.zip")));
  marrowkit::testing::write_file(w.path("received.zip"), marrowkit::testing::byte_span(received));
  EXPECT_EQ(zip_contents(w.path("received.zip")),
            (std::map<std::string, std::string>{{"assets/minecraft/texts/end.txt", "the end"}}));

  // A null device of our own, and a link to it (making one needs the right to).
  if (::mknod(w.path("null.zip").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no character device can be made here";
  }
  std::filesystem::create_symlink("null.zip", w.path("to-null.zip"));
  for (const std::string output : {"null.zip", "to-null.zip"}) {
    w.write_options(output);
    const Outcome into_device = w.run();
    EXPECT_EQ(into_device.exit_code, 0) << into_device.err;
    EXPECT_TRUE(std::filesystem::is_character_file(w.path("null.zip"))) << output;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(w.path("to-null.zip")));
  EXPECT_EQ(w.dir.entries(), (std::vector<std::string>{"null.zip", "options.toml", "pack", "pipe.zip", "received.zip",
                                                       "tmp", "to-null.zip"}));
}

TEST(ProgramOutput, AnOutputPathThatIsAPackFileIsRefusedBeforeAnyFile) {
  Workspace w;
  const std::string model = "{\"parent\": \"block/cube_all\"}";
  w.dir.write("pack/assets/minecraft/models/block/stone.json", model);
  w.write_options("pack/assets/minecraft/models/block/stone.json");
  const Outcome outcome = w.run();
  EXPECT_EQ(outcome.exit_code, 128);
  EXPECT_NE(outcome.err.find("! Pack processing error: The output file would overwrite one of the pack's own files: "
                             "pack/assets/minecraft/models/block/stone.json is "
                             "assets/minecraft/models/block/stone.json in the pack\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.err.find("> "), std::string::npos) << outcome.err;  // no file processed
  EXPECT_EQ(marrowkit::testing::read_text_file(w.path("pack/assets/minecraft/models/block/stone.json")), model);
}

// The example pack writes pack.zip into itself: a second run neither skips
// it nor stores it.
TEST(ProgramOutput, AnOutputInsideThePackIsNotReadBack) {
  testing::TempDir dir;
  const std::string pack = dir.path().string() + "/examples";
  std::filesystem::copy(MARROWKIT_SOURCE_DIR "/examples", pack, std::filesystem::copy_options::recursive);
  std::filesystem::remove(pack + "/pack.zip");
  const std::map<std::string, std::string> env{{"MARROWKIT_SYSTEM_ID", std::string(kSystemId)}};
  for (int run = 0; run < 2; ++run) {
    const Outcome outcome = run_program({"options.toml"}, env, pack);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("pack.zip: "), std::string::npos) << outcome.err;
  }
  EXPECT_FALSE(zip_contents(pack + "/pack.zip").contains("pack.zip"));
}

// Waits until `ready` holds or the program has ended; false then.
bool wait_for(RunningProgram& program, const std::function<bool()>& ready) {
  for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
    if (ready()) return true;
    if (!program.running()) return false;
    std::this_thread::sleep_for(200us);
  }
  return false;
}

// Whether the program has a file open in `directory` other than `except`:
// the output while it is being written, named or not.
bool writes_into(pid_t pid, const std::filesystem::path& directory, const std::filesystem::path& except) {
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), error);
    if (!error && target.parent_path() == directory && target != except) return true;
  }
  return false;
}

// An interruption in any phase, the ZIP's finishing included, ends the run
// with 128 plus the signal number and one line, keeps the previous output
// and leaves no file behind, beside the output or in the temporary
// directory.
TEST(ProgramOutput, AnInterruptedRunKeepsThePreviousOutputAndLeavesNothingBehind) {
  Workspace w;
  // Enough data for the phases to take a while.
  w.dir.write("pack/data/x/structures/big.nbt", std::string(48 << 20, 'x'));
  w.write_options("out.zip");
  struct Case {
    int signal;
    std::string name;
    bool while_finishing;
  };
  const Case cases[] = {{SIGINT, "SIGINT", true}, {SIGTERM, "SIGTERM", false}, {SIGHUP, "SIGHUP", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.dir.write("out.zip", "the previous output");
    RunningProgram program({"options.toml"}, w.env(), w.dir.path().string());
    const bool reached = wait_for(program, [&] {
      return c.while_finishing ? writes_into(program.pid(), w.dir.path(), w.path("out.zip"))
                               : program.err().find("- Options read. Processing pack...\n") != std::string::npos;
    });
    ASSERT_TRUE(reached) << "the run ended first: " << program.err();
    ::kill(program.pid(), c.signal);
    const Outcome outcome = program.wait();
    EXPECT_EQ(outcome.exit_code, 128 + c.signal) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("! Interrupted by " + c.name +
                                      ": the run was stopped, and the previous output file is intact\n"))
        << outcome.err;
    EXPECT_EQ(marrowkit::testing::read_text_file(w.path("out.zip")), "the previous output");
    EXPECT_EQ(w.dir.entries(), (std::vector<std::string>{"options.toml", "out.zip", "pack", "tmp"}));
    EXPECT_TRUE(std::filesystem::is_empty(w.path("tmp")));
  }
}

// A ZIP written without processing times (the default level) has the fixed
// date field everywhere. Decrypted, it would give each entry some time,
// later than the file's change about one time in four: the file is chosen
// so that it is, and a run at `high` must still store its new content.
TEST(ProgramOutput, AZipWithoutProcessingTimesIsNeverReusedStale) {
  Workspace w;
  const SystemTimeSanitizer cipher(*parse_uuid_text(kSystemId));
  const SystemTime a_day_ahead = system_time_now() + SystemTime{864'000'000'000};
  std::string old_text;
  for (int k = 0; old_text.empty(); ++k) {
    const std::string text = "splash number " + std::to_string(k);
    const auto time = cipher.desanitize(kFixedDateField, crc32_of(text));
    if (time && *time > a_day_ahead) old_text = text;
  }
  const auto splashes = w.dir.write("pack/assets/minecraft/texts/splashes.txt", old_text);
  std::filesystem::remove(w.path("pack/assets/minecraft/texts/end.txt"));
  w.write_options("out.zip");
  const Outcome first = w.run();
  ASSERT_EQ(first.exit_code, 0) << first.err;

  marrowkit::testing::write_file(splashes, marrowkit::testing::bytes_of("a new splash"));
  w.write_options("out.zip", "zip_spec_conformance_level = \"high\"\n");
  const Outcome second = w.run();
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_NE(second.err.find("> assets/minecraft/texts/splashes.txt: Copied\n"), std::string::npos) << second.err;
  EXPECT_EQ(zip_contents(w.path("out.zip")),
            (std::map<std::string, std::string>{{"assets/minecraft/texts/splashes.txt", "a new splash"}}));
}

TEST(ProgramOutput, AThreadsValueTheSystemCannotStartIsAProcessingError) {
  Workspace w;
  w.write_options("out.zip", "threads = 4611686018427387904\n");
  const Outcome outcome = w.run();
  EXPECT_EQ(outcome.exit_code, 128);
  EXPECT_NE(outcome.err.find("! Pack processing error: Could not start the processing threads: the `threads` option "
                             "asks for 4611686018427387904 worker threads, more than the "),
            std::string::npos)
      << outcome.err;
  EXPECT_FALSE(std::filesystem::exists(w.path("out.zip")));
}

}  // namespace
}  // namespace marrowkit::cli

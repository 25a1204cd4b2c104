// Whole runs of the program over packs with symbolic links: those that stay
// inside the pack directory are followed, those that lead out of it fail
// the run without anything behind them being read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "cli/tests/program_runner.h"
#include "cli/tests/test_support.h"
#include "testing/command.h"

namespace marrowkit::cli {
namespace {

using testing::Outcome;
using testing::run_program;

// Each test fills a new Workspace, adds symbolic links to its pack and runs the whole program on
// it, then judges the run by its exit code, its printed text and out.zip. This marker is written
// only to files outside the pack, so finding it in an entry or in the output proves that a link
// was followed out.
constexpr std::string_view kSecret = "TOP SECRET 4711";

// A pack, a directory outside it that holds secrets, and the options of a
// run that writes out.zip.
struct Workspace {
  testing::TempDir dir;

  // Creates the directories that later links are placed in, since symlink() makes no missing
  // parents.
  Workspace() {
    dir.mkdir("tmp");
    dir.write("pack/assets/minecraft/texts/end.txt", "the end");
    dir.write("pack/assets/minecraft/models/block/stone.json", "{\"parent\": \"block/cube_all\"}");
    dir.write("pack/assets/minecraft/shaders/include/fog.glsl", "float fog() { return 1.0; }\n");
    dir.write("outside/secret.txt", kSecret);
    dir.write("outside/secret.glsl", "// " + std::string(kSecret) + "\nfloat fog() { return 0.0; }\n");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) dir.write(std::string("outside/dir/") + name, kSecret);
    dir.write("options.toml",
              "pack_directory = \"pack\"\noutput_file_path = \"out.zip\"\nvalidate_pack_metadata_file = false\n"
              "automatic_minecraft_quirks_detection = false\nautomatic_asset_types_mask_detection = false\n"
              "zip_compression_iterations = 0\n");
  }
  std::filesystem::path path(const std::string& relative) const {
    return dir.path() / relative;
  }
  // The target is stored as given: a relative one is resolved from the directory that holds the
  // link, not from the working directory. A failed assertion here leaves only this function, and
  // the test goes on.
  void link(const std::filesystem::path& target, const std::string& link_in_pack) const {
    ASSERT_EQ(::symlink(target.c_str(), path("pack/" + link_in_pack).c_str()), 0) << link_in_pack;
  }
  // The options name the pack and out.zip by relative paths, so the run is also given the
  // workspace directory.
  Outcome run() const {
    return run_program(
        {"options.toml"},
        {{"MARROWKIT_SYSTEM_ID", "6f9c2d41-8b3e-4a57-9d20-c1e4b7a3f586"}, {"TMPDIR", path("tmp").string()}},
        dir.path().string());
  }
};

// The names of out.zip's entries and whether each holds the secret.
std::map<std::string, bool> entries_of(const Workspace& w) {
  // The archive path and the secret travel as arguments, which keeps them out of the Python
  // source. Reading an entry also checks its CRC-32, so a damaged one ends the script with a
  // nonzero status.
  const auto listed = marrowkit::testing::run_command(
      "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "[print(i.filename, sys.argv[2].encode() in z.read(i)) for i in z.infolist()]' " +
      marrowkit::testing::shell_quote(w.path("out.zip").string()) + " " +
      marrowkit::testing::shell_quote(std::string(kSecret)) + " 2>&1");
  EXPECT_EQ(listed.exit_status, 0) << listed.output;
  std::map<std::string, bool> entries;
  std::size_t start = 0;
  for (std::size_t end; (end = listed.output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = listed.output.substr(start, end - start);
    // Splitting at the last space keeps names that contain spaces whole:
    // "assets/minecraft/texts/end.txt False" splits at 30, giving the name and false.
    const std::size_t space = line.rfind(' ');
    entries[line.substr(0, space)] = line.substr(space + 1) == "True";
  }
  return entries;
}

TEST(PackLinks, LinksInsideThePackAreFollowed) {
  Workspace w;
  w.link("stone.json", "assets/minecraft/models/block/granite.json");
  // A link to a directory whose granite.json is itself a link, so models/item must yield two
  // entries, one of them through both links.
  w.link(w.path("pack/assets/minecraft/models/block"), "assets/minecraft/models/item");
  // From shaders/include the four steps up pass shaders, minecraft and assets and end at pack
  // itself, so the path never leaves it.
  w.link("../../../../assets/minecraft/shaders/include/fog.glsl", "assets/minecraft/shaders/include/fog2.glsl");
  const Outcome outcome = w.run();
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  // Comparing whole maps also catches a missing or an additional entry.
  EXPECT_EQ(entries_of(w), (std::map<std::string, bool>{
                               {"assets/minecraft/models/block/granite.json", false},
                               {"assets/minecraft/models/block/stone.json", false},
                               {"assets/minecraft/models/item/granite.json", false},
                               {"assets/minecraft/models/item/stone.json", false},
                               {"assets/minecraft/shaders/include/fog.glsl", false},
                               {"assets/minecraft/shaders/include/fog2.glsl", false},
                               {"assets/minecraft/texts/end.txt", false},
                           }));
}

TEST(PackLinks, ALinkOutOfThePackFailsTheRunAndLeaksNothing) {
  struct Case {
    std::string target;  // below the workspace
    std::string link;    // below the pack
  };
  const Case cases[] = {
      {"outside/secret.txt", "assets/minecraft/texts/secret.txt"},
      {"outside/secret.glsl", "assets/minecraft/shaders/include/light.glsl"},
      {"outside/dir", "assets/minecraft/texts/dir"},
  };
  for (const Case& c : cases) {
    // A new workspace for each case leaves one outward link per run, and an out.zip could come
    // only from that run.
    Workspace w;
    w.link(w.path(c.target), c.link);
    const Outcome outcome = w.run();
    EXPECT_EQ(outcome.exit_code, 128) << c.link;
    // The message names the link, not its target; for the directory case that is texts/dir, not a
    // file below it.
    EXPECT_NE(
        outcome.err.find("! -: Symbolic link not followed: pack/" + c.link + " leads outside the pack directory\n"),
        std::string::npos)
        << outcome.err;
    EXPECT_EQ((outcome.out + outcome.err).find(kSecret), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(w.path("out.zip"))) << c.link;
  }
}

}  // namespace
}  // namespace marrowkit::cli

// Whole runs of the program whose options are refused before any pack
// file is processed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "cli/tests/program_runner.h"
#include "cli/tests/test_support.h"
#include "testing/files.h"

namespace marrowkit::cli {
namespace {

// An output path that leads to the options file, by its own name, a
// symbolic link or a hard link, would replace the options with the ZIP.
TEST(ProgramChecks, AnOutputThatIsTheOptionsFileIsRefusedBeforeAnyFile) {
  testing::TempDir dir;
  dir.write("pack/assets/minecraft/texts/end.txt", "the end");
  std::filesystem::create_symlink("options.toml", dir.path() / "link.zip");
  for (const std::string output : {"options.toml", "link.zip", "hard.zip"}) {
    SCOPED_TRACE(output);
    const std::string options = "pack_directory = \"pack\"\noutput_file_path = \"" + output +
                                "\"\nvalidate_pack_metadata_file = false\n"
                                "automatic_minecraft_quirks_detection = false\n"
                                "automatic_asset_types_mask_detection = false\n";
    dir.write("options.toml", options);
    std::filesystem::remove(dir.path() / "hard.zip");
    std::filesystem::create_hard_link(dir.path() / "options.toml", dir.path() / "hard.zip");

    const testing::Outcome outcome = testing::run_program({"options.toml"}, {}, dir.path().string());
    EXPECT_EQ(outcome.exit_code, 128) << outcome.err;
    EXPECT_NE(outcome.err.find("! Pack processing error: The output file would overwrite the options file: " + output +
                               " is the file the options were read from\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.err.find("> "), std::string::npos) << outcome.err;  // no file processed
    EXPECT_EQ(marrowkit::testing::read_text_file(dir.path() / "options.toml"), options);
  }
}

// An empty output path names no file: it is refused before any file is
// processed, as an output that cannot be written, whatever the level.
TEST(ProgramChecks, AnEmptyOutputPathIsRefusedBeforeAnyFile) {
  testing::TempDir dir;
  dir.write("pack/assets/minecraft/texts/end.txt", "the end");
  for (const std::string level : {"pedantic", "high", "disregard"}) {
    SCOPED_TRACE(level);
    dir.write("options.toml", "pack_directory = \"pack\"\noutput_file_path = \"\"\nzip_spec_conformance_level = \"" +
                                  level +
                                  "\"\nvalidate_pack_metadata_file = false\n"
                                  "automatic_minecraft_quirks_detection = false\n"
                                  "automatic_asset_types_mask_detection = false\n");
    const testing::Outcome outcome = testing::run_program({"options.toml"}, {}, dir.path().string());
    EXPECT_EQ(outcome.exit_code, 128) << outcome.err;
    EXPECT_NE(outcome.err.find("! Pack processing error: I/O error: Cannot write the output file \"\": " +
                               std::string(std::strerror(ENOENT)) + " (os error " + std::to_string(ENOENT) + ")\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.err.find("> "), std::string::npos) << outcome.err;  // no file processed
  }
}

}  // namespace
}  // namespace marrowkit::cli

// Whole runs of the program and libvorbis's stack: over sounds whose setup
// headers carry codebooks far larger than an encoder's, whose work arrays
// libvorbis puts on the stack (those that need more than a worker's are
// decoded on a thread of their own), every sound decodes into the output
// and no run dies; and a run with the default threads fits where the
// address space is limited.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "cli/tests/program_runner.h"
#include "testing/command.h"
#include "testing/files.h"
#include "testing/sounds.h"
#include "testing/temp_dir.h"
#include "vorbis_optimizer/tests/large_codebook.h"

namespace marrowkit::cli {
namespace {

using marrowkit::testing::Bytes;
using sablewren::testing::entries_to_reach;
using sablewren::testing::ogg_with_extra_codebook;

TEST(LargeCodebookProgram, SoundsWithHugeUnusedCodebooksAreTranscoded) {
  const Bytes sound = marrowkit::testing::encode_with_oggenc({.channels = 2, .seconds = 1.0}, "-q 3");
  // Name, then the sound with its extra codebook: one of 2^19 entries
  // (libvorbis needs 6 MiB of stack for it), one that brings the setup
  // header to the 2^22 entries that the optimizer accepts, and the largest
  // that libvorbis accepts (of no dimensions), which the optimizer refuses
  // and so is only transcoded.
  const std::map<std::string, Bytes> sounds = {
      {"half_million.ogg", ogg_with_extra_codebook(sound, 1u << 19)},
      {"at_optimizer_bound.ogg", ogg_with_extra_codebook(sound, entries_to_reach(sound, std::uint64_t{1} << 22))},
      {"largest.ogg", ogg_with_extra_codebook(sound, (1u << 24) - 1, 0)},
  };
  marrowkit::testing::TempDir dir;
  dir.mkdir("tmp");
  for (const auto& [name, data] : sounds) {
    dir.write("pack/assets/minecraft/sounds/" + name, std::string(data.begin(), data.end()));
  }
  dir.write("options.toml",
            "pack_directory = \"pack\"\noutput_file_path = \"out.zip\"\nvalidate_pack_metadata_file = false\n"
            "automatic_minecraft_quirks_detection = false\nautomatic_asset_types_mask_detection = false\n"
            "zip_compression_iterations = 0\n"
            "[\"assets/minecraft/sounds/largest.ogg\"]\ntwo_pass_vorbis_optimization_and_validation = false\n");
  const testing::Outcome outcome = testing::run_program(
      {"options.toml"},
      {{"MARROWKIT_SYSTEM_ID", "6f9c2d41-8b3e-4a57-9d20-c1e4b7a3f586"}, {"TMPDIR", (dir.path() / "tmp").string()}},
      dir.path().string());
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;

  const auto extracted = marrowkit::testing::run_command(
      "python3 -m zipfile -e " + marrowkit::testing::shell_quote((dir.path() / "out.zip").string()) + " " +
      marrowkit::testing::shell_quote((dir.path() / "out").string()) + " 2>&1");
  ASSERT_EQ(extracted.exit_status, 0) << extracted.output;
  for (const auto& [name, data] : sounds) {
    SCOPED_TRACE(name);
    const auto decoded = marrowkit::testing::decode_ogg(
        marrowkit::testing::read_file(dir.path() / "out/assets/minecraft/sounds" / name));
    ASSERT_TRUE(decoded.has_value()) << "vorbisfile error " << decoded.error();
    EXPECT_EQ(decoded->channels, 2);
    EXPECT_NEAR(static_cast<double>(decoded->frames()) / static_cast<double>(decoded->rate), 1.0, 0.01);
  }
}

// Shared hosts and some CI limit the address space (ulimit -v), which
// reserved stacks count against: the workers' stacks, one per processor by
// default, must leave room for the rest.
TEST(LargeCodebookProgram, RunsWithTheDefaultThreadsInAnAddressSpaceOf1500000KiB) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "A sanitizer build maps terabytes of shadow memory: no address-space limit lets it start";
#endif
  marrowkit::testing::TempDir dir;
  dir.mkdir("tmp");
  const Bytes sound = marrowkit::testing::encode_with_oggenc({.channels = 2, .seconds = 1.0}, "-q 3");
  dir.write("pack/assets/minecraft/sounds/a.ogg", std::string(sound.begin(), sound.end()));
  dir.write("options.toml",
            "pack_directory = \"pack\"\noutput_file_path = \"out.zip\"\nvalidate_pack_metadata_file = false\n"
            "automatic_minecraft_quirks_detection = false\nautomatic_asset_types_mask_detection = false\n"
            "zip_compression_iterations = 0\n");
  using marrowkit::testing::shell_quote;
  const auto run = marrowkit::testing::run_command(
      "cd " + shell_quote(dir.path().string()) + " && ulimit -v 1500000 && exec env -i " +
      "MARROWKIT_SYSTEM_ID=6f9c2d41-8b3e-4a57-9d20-c1e4b7a3f586 TMPDIR=" + shell_quote((dir.path() / "tmp").string()) +
      " " + shell_quote(testing::kProgram) + " options.toml 2>&1");
  ASSERT_EQ(run.exit_status, 0) << run.output;

  const auto extracted =
      marrowkit::testing::run_command("python3 -m zipfile -e " + shell_quote((dir.path() / "out.zip").string()) + " " +
                                      shell_quote((dir.path() / "out").string()) + " 2>&1");
  ASSERT_EQ(extracted.exit_status, 0) << extracted.output;
  const auto decoded =
      marrowkit::testing::decode_ogg(marrowkit::testing::read_file(dir.path() / "out/assets/minecraft/sounds/a.ogg"));
  ASSERT_TRUE(decoded.has_value()) << "vorbisfile error " << decoded.error();
  EXPECT_NEAR(static_cast<double>(decoded->frames()) / static_cast<double>(decoded->rate), 1.0, 0.01);
}

}  // namespace
}  // namespace marrowkit::cli

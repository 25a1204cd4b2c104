// Whole runs of the program over packs of textures: which textures keep
// their pixel size, and how a texture too large for memory fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "cli/tests/program_runner.h"
#include "cli/tests/test_support.h"
#include "src/pack_file/png_file/decoded_pixel_budget.h"
#include "src/pack_file/png_file/tests/png_fixtures.h"
#include "src/util/system_info.h"
#include "testing/command.h"

namespace marrowkit::cli {
namespace {

using testing::Outcome;
using testing::run_program;

// A directory with a pack, an options file and a temporary directory of
// its own, for runs of the program.
struct Workspace {
  testing::TempDir dir;

  Workspace() {
    dir.mkdir("tmp");
  }
  std::filesystem::path path(const std::string& relative) const {
    return dir.path() / relative;
  }
  void write(const std::string& relative, const marrowkit::testing::Bytes& bytes) const {
    dir.write("pack/" + relative, std::string(bytes.begin(), bytes.end()));
  }
  // Options without the pack metadata step, then `extra` lines.
  void write_options(const std::string& extra = "") const {
    dir.write("options.toml",
              "pack_directory = \"pack\"\noutput_file_path = \"out.zip\"\nvalidate_pack_metadata_file = false\n"
              "automatic_minecraft_quirks_detection = false\nautomatic_asset_types_mask_detection = false\n"
              "allow_mods = [\"OptiFine\"]\nzip_compression_iterations = 0\n" +
                  extra);
  }
  Outcome run() const {
    return run_program(
        {"options.toml"},
        {{"MARROWKIT_SYSTEM_ID", "6f9c2d41-8b3e-4a57-9d20-c1e4b7a3f586"}, {"TMPDIR", path("tmp").string()}},
        dir.path().string());
  }
};

// The width and height in the IHDR of each PNG entry of `zip`, as
// Python's zipfile reads the entries.
std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> png_sizes(const std::filesystem::path& zip) {
  const auto listed = marrowkit::testing::run_command(
      "python3 -c 'import struct, sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "[print(i.filename, *struct.unpack(\">II\", z.read(i)[16:24])) for i in z.infolist() "
      "if i.filename.endswith(\".png\")]' " +
      marrowkit::testing::shell_quote(zip.string()) + " 2>&1");
  EXPECT_EQ(listed.exit_status, 0) << listed.output;
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> sizes;
  std::istringstream lines(listed.output);
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  while (lines >> name >> width >> height) sizes[name] = {width, height};
  return sizes;
}

TEST(TextureProgram, SingleColorTexturesWhoseSizeTheGameReadsKeepIt) {
  Workspace w;
  const auto single_color = [](std::uint32_t width, std::uint32_t height) {
    return marrowkit::testing::png_of_rgba(width, height, marrowkit::testing::single_color_rgba(width, height));
  };
  struct Case {
    std::string path;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t stored_side;  // 0: the size is kept
  };
  const Case cases[] = {
      {"assets/minecraft/textures/colormap/grass.png", 256, 256, 0},
      {"assets/minecraft/optifine/colormap/water.png", 256, 256, 0},
      {"assets/minecraft/textures/font/ascii.png", 128, 128, 0},
      // Animated strips of 32 x 32 frames.
      {"assets/minecraft/textures/block/sea_lantern.png", 32, 128, 0},
      {"assets/minecraft/textures/block/prismarine.png", 32, 128, 0},
      {"assets/minecraft/textures/block/stone.png", 32, 128, 16},
      {"assets/minecraft/textures/gui/font_background.png", 64, 64, 16},
  };
  for (const Case& c : cases) w.write(c.path, single_color(c.width, c.height));
  const std::string frames = R"({"animation": {"width": 32, "height": 32}})";
  w.dir.write("pack/assets/minecraft/textures/block/sea_lantern.png.mcmeta", frames);
  w.dir.write("pack/assets/minecraft/textures/block/prismarine.png.mcmetac", "// frames\n" + frames);
  w.write_options();

  const Outcome outcome = w.run();
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  const auto sizes = png_sizes(w.path("out.zip"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(sizes.contains(c.path));
    const auto expected = c.stored_side == 0 ? std::pair(c.width, c.height) : std::pair(c.stored_side, c.stored_side);
    EXPECT_EQ(sizes.at(c.path), expected);
  }
}

TEST(TextureProgram, AHugeHeaderOverTinyImageDataFailsWithoutTheMemoryItDeclares) {
  Workspace w;
  // 69 bytes declaring 65535 x 65535 pixels: 17179344900 bytes decoded.
  const marrowkit::testing::Bytes huge = marrowkit::testing::png_of_chunks(
      {marrowkit::testing::png_chunk("IHDR", marrowkit::testing::ihdr_data(65535, 65535)),
       marrowkit::testing::png_chunk("IDAT", marrowkit::testing::idat_data(marrowkit::testing::Bytes{0})),
       marrowkit::testing::png_chunk("IEND")});
  ASSERT_EQ(huge.size(), 69u);
  w.write("assets/minecraft/textures/block/huge.png", huge);
  w.write_options("\n['assets/minecraft/textures/block/huge.png']\nmaximum_width_and_height = 65535\n");

  const Outcome outcome = w.run();
  EXPECT_NE(outcome.exit_code, 0);
  // Beyond what any budget gives here, it fails before decoding; a machine
  // whose budget holds it fails at the end of the image data instead.
  const bool beyond_budget = decoded_pixel_budget_bytes(query_system_facts) < 17179344900u;
  const std::string error = beyond_budget ? "The decoded texture would take 17179344900 bytes (65535 x 65535 pixels)"
                                          : "PNG decode error: IDAT stream too short";
  EXPECT_NE((outcome.out + outcome.err).find(error), std::string::npos) << outcome.out << outcome.err;
}

}  // namespace
}  // namespace marrowkit::cli

// The options fingerprint follows the values that shape a run's entries,
// never the text they were written in.
#include "src/driver/options_fingerprint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/options/options_reader.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

// Parses the options text. Text that does not parse fails the test through a non-fatal check and
// yields default options, so the caller still runs to its own comparison. The message operand is
// evaluated only when the check fails, which matters because error() may be asked only of a result
// that holds no value.
PressleOptions read(const std::string& text) {
  auto options = deserialize_pressle_options(text);
  EXPECT_TRUE(options.has_value()) << options.error().text();
  return options.value_or(PressleOptions{});
}

// The two texts differ in quoting, spacing, comments, key order and inline versus header tables,
// and one spells out a default. The JSON pattern still comes before the PNG one in both, because
// the order of the patterns counts.
TEST(OptionsFingerprint, OptionsWrittenOtherwiseGiveTheSameFingerprint) {
  testing::TempDir dir;
  const std::string pack = dir.mkdir("pack").string();
  const PressleOptions written = read("pack_directory = \"" + pack +
                                      "\"\n"
                                      "zip_spec_conformance_level = \"high\"\n"
                                      "threads = 2\n"
                                      "\"**/*.json\" = { minify_json = false }\n"
                                      "[\"assets/**/*.png\"]\n"
                                      "color_quantization_target = \"none\"\n");
  // Two differences here go beyond layout: the directory gains a trailing slash and threads goes
  // from 2 to 3. Neither may reach the fingerprint, since the directory is the same one and the
  // worker count shapes no entry.
  const PressleOptions rewritten = read(
      "# The same values, laid out otherwise.\n"
      "zip_spec_conformance_level='high'\n"
      "pack_directory   =   '" +
      pack +
      "/'  # the same directory\n"
      "threads = 3\n"
      "[\"**/*.json\"]\n"
      "minify_json = false\n"
      "delete_bloat_keys = true  # the default, written out\n"
      "[\"assets/**/*.png\"]\n"
      "color_quantization_target = \"none\"\n");
  EXPECT_EQ(options_fingerprint(written, AssetTypeMask::full()), options_fingerprint(rewritten, AssetTypeMask::full()));
}

// Each change of a value that shapes the entries changes the fingerprint;
// the options that shape none leave it as it was.
TEST(OptionsFingerprint, CountsExactlyTheValuesThatShapeTheEntries) {
  // "link" leads to "pack", so the two paths differ as text but name one directory, while "other"
  // is a directory of its own. The cases use them to show that the directory meant is counted and
  // not the spelling of its path.
  testing::TempDir dir;
  const auto pack = dir.mkdir("pack");
  dir.mkdir("other");
  std::filesystem::create_directory_symlink(pack, dir.path() / "link");
  PressleOptions base;
  base.pack_directory = pack;
  base.global_options.zip_spec_conformance_level = ZipSpecConformanceLevel::kHigh;
  // The accessors below pick these records by position: 0 is JSON, 1 is PNG and 2 is audio.
  // Reordering them or adding one in front breaks those accessors.
  base.file_options = {{"**/*.json", JsonFileOptions{.minify_json = false}},
                       {"assets/**/*.png", PngFileOptions{.color_quantization_target = ColorQuantizationTarget::kNone}},
                       {"**/*.ogg", AudioFileOptions{}}};
  // The mask is an argument of its own beside the options, so a change to it has to count even
  // when the options stay equal.
  AssetTypeMask without_icon = AssetTypeMask::full();
  without_icon.remove(AssetType::kPackIcon);

  struct Case {
    const char* name;
    // Edits a private copy of the options and of the mask; a case uses whichever of the two it is
    // about.
    std::function<void(PressleOptions&, AssetTypeMask&)> change;
    bool counts;
  };
  // std::get throws when the record holds another kind. The case that replaces record 0 with
  // properties options works on its own copy, so it cannot upset the cases that follow.
  const auto json = [](PressleOptions& o) -> JsonFileOptions& {
    return std::get<JsonFileOptions>(o.file_options[0].options);
  };
  const auto png = [](PressleOptions& o) -> PngFileOptions& {
    return std::get<PngFileOptions>(o.file_options[1].options);
  };
  const auto audio = [](PressleOptions& o) -> AudioFileOptions& {
    return std::get<AudioFileOptions>(o.file_options[2].options);
  };
  // A case has to move its value away from the one in the base, otherwise it would show no change
  // whatever the fingerprint does. The last entry shows that being set per file is not enough to
  // count: keep_pixel_size leaves the fingerprint alone.
  const std::vector<Case> cases = {
      {"another pack directory", [&](PressleOptions& o, AssetTypeMask&) { o.pack_directory = dir.path() / "other"; },
       true},
      {"a quirk worked around",
       [](PressleOptions& o, AssetTypeMask&) {
         o.global_options.work_around_minecraft_quirks.insert(MinecraftQuirk::kGrayscaleImagesGammaMiscorrection);
       },
       true},
      {"an asset type left out", [&](PressleOptions&, AssetTypeMask& m) { m = without_icon; }, true},
      {"another pattern", [](PressleOptions& o, AssetTypeMask&) { o.file_options[0].pattern = "**/*.jsonc"; }, true},
      {"patterns in another order",
       [](PressleOptions& o, AssetTypeMask&) { std::swap(o.file_options[0], o.file_options[1]); }, true},
      {"one pattern more",
       [](PressleOptions& o, AssetTypeMask&) {
         o.file_options.push_back({"*.txt", CustomFileOptions{true}});
       },
       true},
      {"another kind of options",
       [](PressleOptions& o, AssetTypeMask&) { o.file_options[0].options = PropertiesFileOptions{false}; }, true},
      {"a per-file switch", [&](PressleOptions& o, AssetTypeMask&) { json(o).minify_json = true; }, true},
      {"a per-file choice",
       [&](PressleOptions& o, AssetTypeMask&) { png(o).color_quantization_target = ColorQuantizationTarget::kAuto; },
       true},
      {"a per-file number",
       [&](PressleOptions& o, AssetTypeMask&) { png(o).color_quantization_dithering_level = 0.5f; }, true},
      {"a per-file value present", [&](PressleOptions& o, AssetTypeMask&) { audio(o).sampling_frequency = 44100; },
       true},
      {"a per-file alternative",
       [&](PressleOptions& o, AssetTypeMask&) { audio(o).channels.value = ChannelMixingOption::ToChannels{1}; }, true},
      {"the conformance level",
       [](PressleOptions& o, AssetTypeMask&) {
         o.global_options.zip_spec_conformance_level = ZipSpecConformanceLevel::kBalanced;
       },
       true},
      {"size-increasing obfuscation",
       [](PressleOptions& o, AssetTypeMask&) { o.global_options.size_increasing_zip_obfuscation = true; }, true},
      {"the discretion percentage",
       [](PressleOptions& o, AssetTypeMask&) {
         o.global_options.percentage_of_zip_structures_tuned_for_obfuscation_discretion = 10;
       },
       true},
      {"the compression iterations",
       [](PressleOptions& o, AssetTypeMask&) { o.global_options.zip_compression_iterations = 19; }, true},
      {"recompressing", [](PressleOptions& o, AssetTypeMask&) { o.global_options.recompress_compressed_files = true; },
       true},
      {"never storing times",
       [](PressleOptions& o, AssetTypeMask&) { o.global_options.never_store_pressle_times = true; }, true},
      // What shapes no entry.
      {"the pack directory through a link",
       [&](PressleOptions& o, AssetTypeMask&) { o.pack_directory = dir.path() / "link"; }, false},
      {"threads", [](PressleOptions& o, AssetTypeMask&) { o.global_options.threads = 7; }, false},
      {"spooling buffers", [](PressleOptions& o, AssetTypeMask&) { o.global_options.spooling_buffers_size = 64; },
       false},
      {"the output path", [](PressleOptions& o, AssetTypeMask&) { o.global_options.output_file_path = "x.zip"; },
       false},
      {"hidden files walked",
       [](PressleOptions& o, AssetTypeMask&) { o.global_options.ignore_system_and_hidden_files = false; }, false},
      {"the pack metadata checked",
       [](PressleOptions& o, AssetTypeMask&) { o.global_options.validate_pack_metadata_file = false; }, false},
      {"a field set per file", [&](PressleOptions& o, AssetTypeMask&) { png(o).keep_pixel_size = true; }, false},
  };
  const OptionsFingerprint unchanged = options_fingerprint(base, AssetTypeMask::full());
  // Each round starts from fresh copies, so changes do not pile up. Comparing "differs" with the
  // expected flag covers both directions in one check: for threads the fingerprints are equal,
  // false matches false, and the case passes. The non-fatal check lets the remaining cases report
  // too.
  for (const Case& c : cases) {
    PressleOptions options = base;
    AssetTypeMask mask = AssetTypeMask::full();
    c.change(options, mask);
    EXPECT_EQ(options_fingerprint(options, mask) != unchanged, c.counts) << c.name;
  }
}

}  // namespace
}  // namespace marrowkit

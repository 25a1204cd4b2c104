/*
 * Checks deserialize_pressle_options from TOML text to finished options, holding it to the exact
 * wording of its errors as well as to the values it yields. The larger tests are tables of cases:
 * a text goes through read, which supplies a fixed machine, or through error_of, which reduces the
 * outcome to one string. with_pack puts the required pack_directory in front, so that a case shows
 * just the option it is about. The tests share no mutable state and can run in any order, but the
 * last one also depends on files in the source tree.
 */
#include "src/options/options_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "testing/files.h"

namespace marrowkit {
namespace {

using ::testing::HasSubstr;

// The shift is done in 64 bits so that products are too: 16 * kGiB is 17179869184, which does not
// fit in 32 bits.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The closure holds copies of both numbers, so it stays valid after this call returns, and derived
// defaults come out the same on any machine that runs the tests.
SystemInfo fixed_facts(std::uint64_t processors, std::uint64_t memory) {
  return [=] { return SystemFacts{.logical_processors = processors, .available_memory_bytes = memory}; };
}

// With 8 processors and 16 GiB, a text that sets neither option gets 8 threads and a
// spooling_buffers_size of 910.
std::expected<PressleOptions, OptionsError> read(std::string_view text) {
  return deserialize_pressle_options(text, fixed_facts(8, 16 * kGiB));
}

// The error text of `text`, or a marker when it was accepted.
std::string error_of(std::string_view text) {
  const auto options = read(text);
  // There is no error to ask for after a success, so an accepted text yields the marker and shows
  // up as an ordinary string mismatch.
  return options ? "<accepted>" : options.error().text();
}

std::string with_pack(std::string_view rest) {
  return "pack_directory = \"pack\"\n" + std::string(rest);
}

// The complete error text is compared, not a part of it. Errors about the value of pack_directory
// begin with that key, while those about the other global options carry the message alone.
TEST(OptionsReader, RejectsGlobalOptionsWithExactTexts) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Neighbouring cases tell apart checks that follow one another. A percentage of 101 fits u8 and
  // fails at the limit of 100, while 256 already fails as a u8. Likewise -3 is an integer with the
  // wrong value, but "4" and 20.0 have the wrong type. A TOML date is described as a map.
  const Case cases[] = {
      {with_pack("threads = 0"), "invalid value: integer `0`, expected a nonzero usize"},
      {with_pack("threads = -3"), "invalid value: integer `-3`, expected a nonzero usize"},
      {with_pack("threads = \"4\""), "invalid type: string \"4\", expected a nonzero usize"},
      {"pack_directory = []", "pack_directory: invalid type: sequence, expected path string"},
      {"pack_directory = {}", "pack_directory: invalid type: map, expected path string"},
      // The value of pack_directory is checked before any global option.
      {"threads = 0\npack_directory = 1", "pack_directory: invalid type: integer `1`, expected path string"},
      {"threads = 0", "missing field `pack_directory`"},
      {"", "missing field `pack_directory`"},
      {with_pack("percentage_of_zip_structures_tuned_for_obfuscation_discretion = 101"),
       "The specified percentage value is not between 0 and 100, inclusive"},
      {with_pack("percentage_of_zip_structures_tuned_for_obfuscation_discretion = 256"),
       "invalid value: integer `256`, expected u8"},
      {with_pack("zip_compression_iterations = -1"), "invalid value: integer `-1`, expected u8"},
      {with_pack("zip_compression_iterations = 20.0"), "invalid type: floating point `20.0`, expected u8"},
      {with_pack("spooling_buffers_size = -1"), "invalid value: integer `-1`, expected usize"},
      {with_pack("skip_pack_icon = \"yes\""), "invalid type: string \"yes\", expected a boolean"},
      {with_pack("skip_pack_icon = 1979-05-27"), "invalid type: map, expected a boolean"},
      {with_pack("output_file_path = false"), "invalid type: boolean `false`, expected path string"},
      // A path ends at its first NUL for the operating system.
      {with_pack(R"(output_file_path = "out.zip\u0000.txt")"),
       R"(invalid value: string "out.zip\0.txt", expected a path without NUL characters)"},
      {R"(pack_directory = "pack\u0000/elsewhere")",
       R"(pack_directory: invalid value: string "pack\0/elsewhere", expected a path without NUL characters)"},
      {with_pack("allow_mods = [\"optifine\"]"),
       "unknown variant `optifine`, expected `OptiFine` or `Minecraft Transit Railway 3`"},
      {with_pack("allow_mods = \"OptiFine\""), "invalid type: string \"OptiFine\", expected a list of MinecraftMod"},
      {with_pack("work_around_minecraft_quirks = [1]"), "invalid type: integer `1`, expected string or map"},
      {with_pack("work_around_minecraft_quirks = {}"), "invalid type: map, expected a list of MinecraftQuirk"},
      {with_pack("zip_spec_conformance_level = \"High\""),
       "unknown variant `High`, expected one of `pedantic`, `high`, `balanced`, `disregard`"},
      {with_pack("zip_spec_conformance_level = {}"), "invalid value: map, expected map with a single key"},
      {with_pack("zip_spec_conformance_level = { high = {}, balanced = {} }"),
       "invalid value: map, expected map with a single key"},
      {with_pack("zip_spec_conformance_level = { high = { a = 1 } }"), "invalid type: map, expected unit"},
      {with_pack("zip_spec_conformance_level = { high = 1 }"), "invalid type: integer `1`, expected unit"},
      {with_pack("zip_spec_conformance_level = { hi = {} }"),
       "unknown variant `hi`, expected one of `pedantic`, `high`, `balanced`, `disregard`"},
      {with_pack("zip_spec_conformance_level = [\"high\"]"), "invalid type: sequence, expected string or map"},
      // A global error wins over a per-file error, whatever their order.
      {with_pack("\"a/*\" = { bogus = 1 }\nthreads = 0"), "invalid value: integer `0`, expected a nonzero usize"},
      // How the values found are written.
      {with_pack("threads = 1e21"),
       "invalid type: floating point `1000000000000000000000.0`, expected a nonzero usize"},
      {with_pack("threads = 1e-7"), "invalid type: floating point `0.0000001`, expected a nonzero usize"},
      {with_pack("threads = 0.1"), "invalid type: floating point `0.1`, expected a nonzero usize"},
      {with_pack("threads = -0.0"), "invalid type: floating point `-0.0`, expected a nonzero usize"},
      {with_pack("threads = nan"), "invalid type: floating point `NaN`, expected a nonzero usize"},
      {with_pack("threads = -inf"), "invalid type: floating point `-inf`, expected a nonzero usize"},
      {with_pack(R"(threads = "a\"b\\	c\u0001\u0085é")"),
       R"(invalid type: string "a\"b\\\tc\u{1}\u{85}é", expected a nonzero usize)"},
      // Names echoed in backticks show their control characters escaped.
      {with_pack(R"(allow_mods = ["\u001b]2;x\u0007\u009b"])"),
       R"(unknown variant `\x1b]2;x\x07\u{9b}`, expected `OptiFine` or `Minecraft Transit Railway 3`)"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(OptionsReader, ShowsTomlSyntaxErrorsWithTheirPosition) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The unfinished `threads = ` is ten characters long, so its end is column 11, although the
  // trimmed excerpt loses the last space. The redefinition texts name no key, because
  // parse_toml_document cuts out the echo that toml++ adds. One literal is split before `2J`
  // because a hex escape takes in every hex digit that follows it, and 2 is one.
  const Case cases[] = {
      // Syntax errors come before a missing pack_directory.
      {"threads = ", "Error while parsing key-value pair: encountered end-of-file (at line 1, column 11: `threads =`)"},
      // The line shown leaves out a byte order mark, as the column does.
      {"\xEF\xBB\xBFthreads = ",
       "Error while parsing key-value pair: encountered end-of-file (at line 1, column 11: `threads =`)"},
      {with_pack("threads = 1\nthreads = 2"),
       "Error while parsing key-value pair: cannot redefine existing integer (at line 3, column 11: `threads = 2`)"},
      {with_pack("[\"a/*.png\"]\n[\"a/*.png\"]"),
       "Error while parsing table header: cannot redefine existing table (at line 3, column 1: `[\"a/*.png\"]`)"},
      // The excerpt of the line shows control characters escaped.
      {with_pack("[\"a/*.png\"]\n[\"a/*.png\"] # \xC2\x9B"
                 "2J"),
       "Error while parsing table header: cannot redefine existing table (at line 3, column 1: `[\"a/*.png\"] # "
       "\\u{9b}2J`)"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

// Whole GlobalOptions values are compared, each case starting from a copy of the defaults, so an
// option that changes without being named in the text fails the case too.
TEST(OptionsReader, AcceptsEveryValueForm) {
  const PressleOptions defaults = *read(with_pack(""));
  struct Case {
    std::string text;
    GlobalOptions expected;
  };
  auto changed = [&](auto change) {
    GlobalOptions options = defaults.global_options;
    change(options);
    return options;
  };
  // A variant may be written as a string or as a table whose single key is the name, and both
  // forms must give the same value. The quirk list names java8_zip_parsing once in each form, yet
  // the expected set 0b11000 has two bits, one of them for the other quirk: a duplicate adds
  // nothing.
  const Case cases[] = {
      {"percentage_of_zip_structures_tuned_for_obfuscation_discretion = 100",
       changed([](GlobalOptions& o) { o.percentage_of_zip_structures_tuned_for_obfuscation_discretion = 100; })},
      {"zip_spec_conformance_level = \"high\"",
       changed([](GlobalOptions& o) { o.zip_spec_conformance_level = ZipSpecConformanceLevel::kHigh; })},
      {"zip_spec_conformance_level = { high = {} }",
       changed([](GlobalOptions& o) { o.zip_spec_conformance_level = ZipSpecConformanceLevel::kHigh; })},
      {"work_around_minecraft_quirks = [\"java8_zip_parsing\", { java8_zip_parsing = {} }, "
       "\"ogg_obfuscation_incompatibility\"]",
       changed([](GlobalOptions& o) { o.work_around_minecraft_quirks = MinecraftQuirkSet(0b11000); })},
      {"allow_mods = [\"Minecraft Transit Railway 3\", \"OptiFine\"]",
       changed([](GlobalOptions& o) { o.allow_mods = MinecraftModSet(0b11); })},
      {"zip_compression_iterations = 0\nspooling_buffers_size = 0\nthreads = 3\noutput_file_path = \"out/x.zip\"",
       changed([](GlobalOptions& o) {
         // Zero is a value here, not a request for the default: spooling_buffers_size stays 0
         // instead of becoming the derived 910.
         o.zip_compression_iterations = 0;
         o.spooling_buffers_size = 0;
         o.threads = 3;
         o.output_file_path = "out/x.zip";
       })},
      {"skip_pack_icon = true\nvalidate_pack_metadata_file = false\nsize_increasing_zip_obfuscation = true\n"
       "never_store_pressle_times = true\nrecompress_compressed_files = true\n"
       "automatic_minecraft_quirks_detection = false\nautomatic_asset_types_mask_detection = false\n"
       "ignore_system_and_hidden_files = false",
       changed([](GlobalOptions& o) {
         // Four switches are set to true and four to false, so a key stored in a switch of the
         // other group is noticed.
         o.skip_pack_icon = true;
         o.validate_pack_metadata_file = false;
         o.size_increasing_zip_obfuscation = true;
         o.never_store_pressle_times = true;
         o.recompress_compressed_files = true;
         o.automatic_minecraft_quirks_detection = false;
         o.automatic_asset_types_mask_detection = false;
         o.ignore_system_and_hidden_files = false;
       })},
  };
  for (const Case& c : cases) {
    const auto options = read(with_pack(c.text));
    // gtest evaluates the streamed text on failure alone, which matters because options holds no
    // error when it holds a value. A failure also ends the test before the lines below use that
    // value.
    ASSERT_TRUE(options) << c.text << ": " << options.error().text();
    EXPECT_EQ(options->global_options, c.expected) << c.text;
    // An unknown top-level key is taken for a file pattern, so a global key that the reader did
    // not recognise could turn up in this list.
    EXPECT_TRUE(options->file_options.empty()) << c.text;
  }
}

// The expected sizes fit half of the memory in MiB, divided by the processors plus one and rounded
// down. The divisor follows the machine and not the `threads` option, so two threads on 8
// processors still give 910.
TEST(OptionsReader, DerivesDefaultsFromTheMachine) {
  struct Case {
    std::uint64_t processors;
    std::uint64_t memory;
    std::string text;
    std::uint64_t threads;
    std::uint64_t spooling_buffers_size;
  };
  // With 0 processors counted as 1, the size is 8192 / 2 = 4096. One byte short of 2 MiB, half the
  // memory is a little under 1 MiB, which rounds down to 0. A size given in the text, here 7, is
  // used as it stands.
  const Case cases[] = {
      {8, 16 * kGiB, "", 8, 910},             // 8192 / 9
      {8, 16 * kGiB, "threads = 2", 2, 910},  // still divided by 9
      {0, 16 * kGiB, "", 1, 4096},            // no processors reported counts as one
      {4, 2 * 1024 * 1024 - 1, "", 4, 0},     // less than 2 MiB
      {4, 16 * kGiB, "spooling_buffers_size = 7", 4, 7},
  };
  for (const Case& c : cases) {
    const auto options = deserialize_pressle_options(with_pack(c.text), fixed_facts(c.processors, c.memory));
    ASSERT_TRUE(options) << options.error().text();
    EXPECT_EQ(options->global_options.threads, c.threads) << c.processors << " " << c.text;
    EXPECT_EQ(options->global_options.spooling_buffers_size, c.spooling_buffers_size) << c.processors << " " << c.text;
  }

  // A default-built GlobalOptions plus the two derived numbers must equal the result for a bare
  // pack_directory, so the reader may not alter any other default.
  GlobalOptions expected;
  expected.threads = 8;
  expected.spooling_buffers_size = 910;
  const auto options = read(with_pack(""));
  ASSERT_TRUE(options);
  EXPECT_EQ(options->pack_directory, "pack");
  EXPECT_EQ(options->global_options, expected);
  // expected takes its output path from the defaults of GlobalOptions, so the comparison above
  // does not say what that path is; the literal pins it.
  EXPECT_EQ(options->global_options.output_file_path, "pack.zip");
}

// A record is a table of named options, or an array with one value per option in field order. The
// text does not name the record: the candidates are tried in a fixed order, and the first that
// fits decides the type.
TEST(OptionsReader, ReadsPerFileRecordsInBothForms) {
  auto audio = [](auto change) {
    AudioFileOptions o;
    change(o);
    return FileOptions(o);
  };
  auto png = [](auto change) {
    PngFileOptions o;
    change(o);
    return FileOptions(o);
  };
  struct Case {
    std::string value;
    FileOptions expected;
  };
  // Some texts fit several records. An empty table goes to the audio record, which is tried first,
  // and [true] to the properties record ahead of the other records with one flag. [false, false]
  // has the length of a shader record too, but false is no transformation strategy, so the legacy
  // language record takes it. The array of six spells out the PNG defaults and must equal
  // PngFileOptions{}. 1e39 lies beyond the largest float, about 3.4e38, and becomes infinity.
  const Case cases[] = {
      {"{}", AudioFileOptions{}},
      {"{ channels = 2, target_pitch = 2, sampling_frequency = 48000, bitrate_control_mode = \"VBR\" }",
       audio([](AudioFileOptions& o) {
         o.channels.value = ChannelMixingOption::ToChannels{2};
         // The text has the integer 2, which is accepted where a float is stored.
         o.target_pitch = 2.0f;
         o.sampling_frequency = 48000;
         o.bitrate_control_mode = BitrateControlMode::kVBR;
       })},
      {"{ target_bitrate_control_metric = 1e39 }",
       audio([](AudioFileOptions& o) { o.target_bitrate_control_metric = std::numeric_limits<float>::infinity(); })},
      {"{ minify_json = false }", JsonFileOptions{.minify_json = false}},
      {"[5, \"auto\", 0.85, 8192, false, true]", PngFileOptions{}},
      {"{ color_quantization_dithering_level = 1, maximum_width_and_height = 65535, "
       "image_data_compression_iterations = 255, color_quantization_target = \"none\" }",
       png([](PngFileOptions& o) {
         // The integer 1 here and the 0 in the next case are the two ends of the allowed range,
         // and both belong to it.
         o.color_quantization_dithering_level = 1.0f;
         // 65535 and the 255 below are the largest values of a u16 and a u8;
         // ExplainsEachFailedPerFileAttempt shows one more being refused.
         o.maximum_width_and_height = 65535;
         o.image_data_compression_iterations = 255;
         o.color_quantization_target = ColorQuantizationTarget::kNone;
       })},
      {"{ color_quantization_dithering_level = 0 }",
       png([](PngFileOptions& o) { o.color_quantization_dithering_level = 0.0f; })},
      {"{ shader_source_transformation_strategy = \"prettify\", is_top_level_shader = false }",
       ShaderFileOptions{.shader_source_transformation_strategy = ShaderSourceTransformationStrategy::kPrettify,
                         .is_top_level_shader = false}},
      {"[true]", PropertiesFileOptions{.minify_properties = true}},
      {"[false, false]",
       LegacyLanguageFileOptions{.minify_legacy_language = false, .strip_legacy_language_bom = false}},
      {"{ minify_command_function = false }", CommandFunctionFileOptions{.minify_command_function = false}},
      {"{ force_include = false }", CustomFileOptions{.force_include = false}},
  };
  for (const Case& c : cases) {
    const auto options = read(with_pack("\"p\" = " + c.value));
    ASSERT_TRUE(options) << c.value << ": " << options.error().text();
    ASSERT_EQ(options->file_options.size(), 1u);
    EXPECT_EQ(options->file_options[0].options, c.expected) << c.value;
  }
}

// No record has a field `minify_jsn`, so none fits and each adds the names it does know. The
// attempts appear in the order in which the records are tried. Names are joined by "or" when there
// are two and listed after "one of" when there are more. Blank lines are part of the text
// compared.
TEST(OptionsReader, ListsEveryAttemptForAMisspeltPerFileKey) {
  EXPECT_EQ(error_of(with_pack("\"**/*.json\" = { minify_jsn = false }")),
            "data did not match any variant of untagged enum `FileOptions`\n"
            "\t- attempted to deserialize `AudioFileOptions` but failed with: unknown field `minify_jsn`, expected "
            "one of `transcode_ogg`, `two_pass_vorbis_optimization_and_validation`, `empty_audio_optimization`, "
            "`channels`, `bitrate_control_mode`, `target_bitrate_control_metric`, `sampling_frequency`, "
            "`target_pitch`, `ogg_obfuscation`\n\n"
            "\n\t- attempted to deserialize `JsonFileOptions` but failed with: unknown field `minify_jsn`, expected "
            "one of `minify_json`, `delete_bloat_keys`, `always_allow_json_comments`\n\n"
            "\n\t- attempted to deserialize `PngFileOptions` but failed with: unknown field `minify_jsn`, expected "
            "one of `image_data_compression_iterations`, `color_quantization_target`, "
            "`color_quantization_dithering_level`, `maximum_width_and_height`, `skip_alpha_optimizations`, "
            "`downsize_if_single_color`\n\n"
            "\n\t- attempted to deserialize `ShaderFileOptions` but failed with: unknown field `minify_jsn`, expected "
            "`shader_source_transformation_strategy` or `is_top_level_shader`\n\n"
            "\n\t- attempted to deserialize `PropertiesFileOptions` but failed with: unknown field `minify_jsn`, "
            "expected `minify_properties`\n\n"
            "\n\t- attempted to deserialize `LegacyLanguageFileOptions` but failed with: unknown field `minify_jsn`, "
            "expected `minify_legacy_language` or `strip_legacy_language_bom`\n\n"
            "\n\t- attempted to deserialize `CommandFunctionFileOptions` but failed with: unknown field "
            "`minify_jsn`, expected `minify_command_function`\n\n"
            "\n\t- attempted to deserialize `CustomFileOptions` but failed with: unknown field `minify_jsn`, "
            "expected `force_include`\n\n");
}

// A count of 3 passes the nonzero u8 check but not the limit of 2, so ToChannels fails with its
// own message, and then Skip fails. That whole text becomes the message of the audio attempt. The
// inner text ends with two line breaks and the outer attempt adds two more, hence the four after
// Skip. The other records are still tried and fail because they have no `channels`.
TEST(OptionsReader, NestsTheChannelsChoiceInTheAudioAttempt) {
  EXPECT_EQ(error_of(with_pack("\"**/*.ogg\" = { channels = 3 }")),
            "data did not match any variant of untagged enum `FileOptions`\n"
            "\t- attempted to deserialize `AudioFileOptions` but failed with: "
            "data did not match any variant of untagged enum `ChannelMixingOption`\n"
            "\t- attempted to deserialize `ToChannels` but failed with: The specified number of channels is not "
            "valid\n\n"
            "\n\t- attempted to deserialize `Skip` but failed with: invalid type: integer `3`, expected unit variant "
            "ChannelMixingOption::Skip\n\n\n\n"
            "\n\t- attempted to deserialize `JsonFileOptions` but failed with: unknown field `channels`, expected "
            "one of `minify_json`, `delete_bloat_keys`, `always_allow_json_comments`\n\n"
            "\n\t- attempted to deserialize `PngFileOptions` but failed with: unknown field `channels`, expected "
            "one of `image_data_compression_iterations`, `color_quantization_target`, "
            "`color_quantization_dithering_level`, `maximum_width_and_height`, `skip_alpha_optimizations`, "
            "`downsize_if_single_color`\n\n"
            "\n\t- attempted to deserialize `ShaderFileOptions` but failed with: unknown field `channels`, expected "
            "`shader_source_transformation_strategy` or `is_top_level_shader`\n\n"
            "\n\t- attempted to deserialize `PropertiesFileOptions` but failed with: unknown field `channels`, "
            "expected `minify_properties`\n\n"
            "\n\t- attempted to deserialize `LegacyLanguageFileOptions` but failed with: unknown field `channels`, "
            "expected `minify_legacy_language` or `strip_legacy_language_bom`\n\n"
            "\n\t- attempted to deserialize `CommandFunctionFileOptions` but failed with: unknown field "
            "`channels`, expected `minify_command_function`\n\n"
            "\n\t- attempted to deserialize `CustomFileOptions` but failed with: unknown field `channels`, "
            "expected `force_include`\n\n");
}

// One attempt of the aggregated per-file error, as it stands in the text.
std::string attempt(std::string_view record, std::string_view message) {
  // The leading line break also fits the first attempt, where it is the one that ends the heading.
  // Because two line breaks must follow the message directly, a message with anything added at its
  // end does not match.
  return "\n\t- attempted to deserialize `" + std::string(record) + "` but failed with: " + std::string(message) +
         "\n\n";
}

// These entries fit no record at all, so error_of returns the list of all attempts, and a case
// looks for the one it is about. Naming ToChannels as the record reaches into the attempts nested
// inside the audio one.
TEST(OptionsReader, ExplainsEachFailedPerFileAttempt) {
  struct Case {
    std::string entry;
    std::string record;
    std::string message;
  };
  // Array elements are read before a wrong length is reported. [5] fails on its first element, not
  // on having 1 element instead of 9. Of ten booleans, the fourth lands in `channels` and fails
  // there before the count matters. Four booleans satisfy the fields of the JSON record, so there
  // the length is the fault. In sorted order transcode_ogg would come before zzz, and its wrong
  // type would be reported instead.
  const Case cases[] = {
      {"\"p\" = { image_data_compression_iterations = 5.0 }", "PngFileOptions",
       "invalid type: floating point `5.0`, expected u8"},
      {"\"p\" = { image_data_compression_iterations = 256 }", "PngFileOptions",
       "invalid value: integer `256`, expected u8"},
      {"\"p\" = { color_quantization_dithering_level = nan }", "PngFileOptions",
       "The specified value is not a decimal number between 0 and 1, inclusive"},
      {"\"p\" = { color_quantization_dithering_level = 1.5 }", "PngFileOptions",
       "The specified value is not a decimal number between 0 and 1, inclusive"},
      {"\"p\" = { color_quantization_dithering_level = \"0.5\" }", "PngFileOptions",
       "invalid type: string \"0.5\", expected f32"},
      {"\"p\" = { color_quantization_target = { auto = {} } }", "PngFileOptions", "invalid type: map, expected unit"},
      {"\"p\" = { color_quantization_target = {} }", "PngFileOptions",
       "invalid value: map, expected map with a single key"},
      {"\"p\" = { color_quantization_target = 8 }", "PngFileOptions",
       "invalid type: integer `8`, expected string or map"},
      {"\"p\" = { maximum_width_and_height = 65536 }", "PngFileOptions",
       "invalid value: integer `65536`, expected a nonzero u16"},
      {"\"p\" = { maximum_width_and_height = 0 }", "PngFileOptions",
       "invalid value: integer `0`, expected a nonzero u16"},
      {"\"p\" = { bitrate_control_mode = \"cqf\" }", "AudioFileOptions",
       "unknown variant `cqf`, expected one of `CQF`, `VBR`, `ABR`, `CABR`"},
      {"\"p\" = { sampling_frequency = 0 }", "AudioFileOptions", "invalid value: integer `0`, expected a nonzero u32"},
      {"\"p\" = { channels = 0 }", "ToChannels", "invalid value: integer `0`, expected a nonzero u8"},
      {"\"p\" = { channels = 256 }", "ToChannels", "invalid value: integer `256`, expected a nonzero u8"},
      // The first fault in document order is reported, not the first key in sorted order.
      {"\"p\" = { zzz = 1, transcode_ogg = 5 }", "AudioFileOptions",
       "unknown field `zzz`, expected one of `transcode_ogg`, `two_pass_vorbis_optimization_and_validation`, "
       "`empty_audio_optimization`, `channels`, `bitrate_control_mode`, `target_bitrate_control_metric`, "
       "`sampling_frequency`, `target_pitch`, `ogg_obfuscation`"},
      // A table mixing keys of two records fits neither.
      {"\"p\" = { minify_json = true, minify_properties = true }", "JsonFileOptions",
       "unknown field `minify_properties`, expected one of `minify_json`, `delete_bloat_keys`, "
       "`always_allow_json_comments`"},
      // A misspelt global key is a pattern.
      {"Threads = 4", "CustomFileOptions", "invalid type: integer `4`, expected struct CustomFileOptions"},
      {"\"p\" = \"x\"", "PngFileOptions", "invalid type: string \"x\", expected struct PngFileOptions"},
      {"\"p\" = []", "AudioFileOptions", "invalid length 0, expected struct AudioFileOptions with 9 elements"},
      {"\"p\" = []", "PropertiesFileOptions", "invalid length 0, expected struct PropertiesFileOptions with 1 element"},
      {"\"p\" = [true, true, true, true]", "PropertiesFileOptions", "invalid length 4, expected 1 element in sequence"},
      {"\"p\" = [true, true, true, true]", "JsonFileOptions", "invalid length 4, expected 3 elements in sequence"},
      {"\"p\" = [5]", "AudioFileOptions", "invalid type: integer `5`, expected a boolean"},
      {"\"p\" = [true, true, true, true, true, true, true, true, true, true]", "ToChannels",
       "invalid type: boolean `true`, expected a nonzero u8"},
      {"\"p\" = { force_include = 1 }", "CustomFileOptions", "invalid type: integer `1`, expected a boolean"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(error_of(with_pack(c.entry)), HasSubstr(attempt(c.record, c.message))) << c.entry;
  }
}

TEST(OptionsReader, KeepsPatternsInTheOptionsFileOrder) {
  // Sorted, these patterns would start with alpha and beta and end with zeta, so a reader that
  // kept the sorted order of toml++ would fail. The plain keys stand above the headers, since a
  // key below a header belongs to its table.
  const auto options = read(
      "\"zeta/**\" = { minify_json = false }\n"
      "pack_directory = \"pack\"\n"
      "\"alpha/**\" = { force_include = true }\n"
      "ignore_system_and_hidden_file = { minify_properties = false }\n"
      "[\"mid/**\"]\n"
      "minify_command_function = false\n"
      "[\"beta/**\"]\n"
      "minify_legacy_language = false\n");
  ASSERT_TRUE(options) << options.error().text();
  std::vector<std::string> patterns;
  for (const FileOptionsEntry& entry : options->file_options) patterns.push_back(entry.pattern);
  // pack_directory is absent because it is a known global key, while
  // ignore_system_and_hidden_file, one letter short of the real option, is kept as a pattern.
  EXPECT_EQ(patterns,
            (std::vector<std::string>{"zeta/**", "alpha/**", "ignore_system_and_hidden_file", "mid/**", "beta/**"}));
  // Each table holds an option that a single record knows, so the record types show whether the
  // patterns kept their own values when the entries were put in order.
  EXPECT_TRUE(std::holds_alternative<JsonFileOptions>(options->file_options[0].options));
  EXPECT_TRUE(std::holds_alternative<CustomFileOptions>(options->file_options[1].options));
  EXPECT_TRUE(std::holds_alternative<PropertiesFileOptions>(options->file_options[2].options));
  EXPECT_TRUE(std::holds_alternative<CommandFunctionFileOptions>(options->file_options[3].options));
  EXPECT_TRUE(std::holds_alternative<LegacyLanguageFileOptions>(options->file_options[4].options));
  // The misspelt global key left the real one at its default.
  EXPECT_TRUE(options->global_options.ignore_system_and_hidden_files);
}

// Dotted keys and table headers nest one table per segment, without limit.
TEST(OptionsReader, ReadsKeysNestedAHundredThousandDeep) {
  std::string dotted = "a";
  for (int i = 0; i < 100000; ++i) dotted += ".a";
  // The two texts build the nesting in different ways: a dotted key that ends in an integer, and a
  // header that ends in an empty table. Both have 100001 segments, of which the first is the
  // pattern.
  for (const std::string& text : {with_pack(dotted + " = 1"), with_pack("[" + dotted + "]")}) {
    // The second segment is already an unknown field of the audio record. What counts is that the
    // reader gets this far and returns, since one call per level could use up the stack.
    EXPECT_THAT(error_of(text), ::testing::StartsWith("data did not match any variant of untagged enum `FileOptions`\n"
                                                      "\t- attempted to deserialize `AudioFileOptions` but failed "
                                                      "with: unknown field `a`"));
  }
}

TEST(OptionsReader, SkipsALeadingByteOrderMark) {
  const std::string text = with_pack("threads = 2\n\"a\" = { minify_json = true }");
  const auto plain = read(text);
  // The mark stands directly before pack_directory; if it were left in the text, the first key
  // could not be read under that name.
  const auto marked = read("\xEF\xBB\xBF" + text);
  ASSERT_TRUE(plain);
  ASSERT_TRUE(marked) << marked.error().text();
  EXPECT_EQ(*marked, *plain);
}

// The options files shown to users must stay valid.
TEST(OptionsReader, ReadsTheShippedExampleOptionsFiles) {
  const std::string example = testing::read_text_file(MARROWKIT_SOURCE_DIR "/examples/options.toml");
  const auto options = read(example);
  ASSERT_TRUE(options) << options.error().text();
  // These checks tie the test to the content of the example file, so a new pack_directory or
  // output path there has to be entered here as well.
  EXPECT_EQ(options->pack_directory, ".");
  EXPECT_EQ(options->global_options.output_file_path, "pack.zip");
  EXPECT_FALSE(options->file_options.empty());

  const std::string readme = testing::read_text_file(MARROWKIT_SOURCE_DIR "/README.md");
  // The first block fenced as toml is the one read; a block of that kind added above it would be
  // tested instead.
  const std::size_t begin = readme.find("```toml\n");
  ASSERT_NE(begin, std::string::npos);
  // The 8 is the length of the opening fence: three backticks, `toml` and a line break. Searching
  // from behind it keeps the opening backticks from being found as the closing ones.
  const std::size_t end = readme.find("```", begin + 8);
  ASSERT_NE(end, std::string::npos);
  const auto documented = read(readme.substr(begin + 8, end - begin - 8));
  ASSERT_TRUE(documented) << documented.error().text();
  std::vector<std::size_t> records;
  for (const FileOptionsEntry& entry : documented->file_options) records.push_back(entry.options.index());
  // The numbers are positions in the FileOptions variant, so they change with the order of its
  // alternatives as well as with the patterns in the README.
  EXPECT_EQ(records, (std::vector<std::size_t>{2, 2, 0, 3, 7}));  // PNG, PNG, audio, shader, custom
}

}  // namespace
}  // namespace marrowkit

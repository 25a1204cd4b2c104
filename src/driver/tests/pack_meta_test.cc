/*
 * Checks how a pack's metadata file is chosen, validated and turned into a quirk set and an asset
 * type mask. One table feeds raw JSON text to the validator and compares the resulting sentence,
 * another compares the detected quirks and mask for format numbers around each change. The
 * remaining tests run the whole reading step on a temporary directory through one helper, which
 * starts from a recognizable quirk set and mask so that replaced and kept values can be told
 * apart. Where two metadata files compete, they carry formats 3 and 15, and the detected quirks
 * reveal which one was read.
 */
#include "src/driver/pack_meta.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "src/driver/processing_error.h"
#include "testing/files.h"
#include "testing/status_notifications.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

// A mask no detection gives: MinecraftMetadata alone.
AssetTypeMask only_metadata() {
  AssetTypeMask mask;
  mask.insert(AssetType::kMinecraftMetadata);
  return mask;
}

// Folds success and failure into one string, "format 7" or the error's sentence, so a table needs
// a single column for the expected outcome.
std::string check(const std::string& content) {
  auto result = check_pack_meta(testing::byte_span(content));
  return result ? "format " + std::to_string(*result) : result.error().text();
}

// Both arguments are pasted in as raw JSON, without quoting. That is how a case can pass 7.0, 7e0
// or a quoted "7" as the format, and null or an array as the description.
std::string meta(const std::string& pack_format, const std::string& description = "\"\"") {
  return "{\"pack\": {\"pack_format\": " + pack_format + ", \"description\": " + description + "}}";
}

// Several contents break more than one rule, and the outcome shows which check comes first. An
// object without "pack_format" whose description is 5 is reported for the absent format. The text
// cut off after "[] " is a JSON error at column 21, its full length, although its "pack" object is
// empty as well.
TEST(PackMeta, ChecksInOrderWithTheirSentences) {
  struct Case {
    std::string content;
    std::string outcome;
  };
  // The format has to be written as an integer in the signed 32-bit range: 2147483647 and
  // -2147483648 pass, and one step beyond either end fails. 7.0 and 7e0 are refused although they
  // equal 7, so the check looks at the form of the number and not just its value.
  const Case cases[] = {
      {"[]", "Syntax error: The JSON value is not an object"},
      {"{\"pack\": {}, \"x\": [] ", "JSON error: EOF while parsing an object at line 1 column 21"},
      {"{}", "Syntax error: Missing \"pack\" key in root object"},
      {"{\"pack\": \"x\"}", "Syntax error: The \"pack\" key value is not a JSON object"},
      {"{\"pack\": {\"description\": 5}}", "Syntax error: Missing \"pack_format\" key in pack metadata object"},
      {"{\"pack\": {\"pack_format\": 7}}", "Syntax error: Missing \"description\" key in pack metadata object"},
      {meta("2147483647"), "format 2147483647"},
      {meta("-2147483648"), "format -2147483648"},
      {meta("2147483648"), "Syntax error: \"pack_format\" version is not a Java integer"},
      {meta("-2147483649"), "Syntax error: \"pack_format\" version is not a Java integer"},
      {meta("7.0"), "Syntax error: \"pack_format\" version is not a Java integer"},
      {meta("7e0"), "Syntax error: \"pack_format\" version is not a Java integer"},
      {meta("\"7\""), "Syntax error: \"pack_format\" version is not a Java integer"},
      {meta("7", "5"), "Syntax error: The \"description\" key value is not a text component"},
      {meta("7", "null"), "Syntax error: The \"description\" key value is not a text component"},
      {meta("7", "true"), "Syntax error: The \"description\" key value is not a text component"},
      {meta("7", "[{\"text\": \"a\"}]"), "format 7"},
      {meta("7", "{\"text\": \"a\"}"), "format 7"},
      // A byte order mark and comments of every kind, before, inside and after.
      {"\xEF\xBB\xBF# hash\n/* block */{\"pack\": {// line\n\"pack_format\": 15, \"description\": \"\"}} // end",
       "format 15"},
      {"{\"pack\": {\"pack_format\": 15 / 2}}", "JSON error: invalid data"},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.content), c.outcome) << c.content;

  // The check's sentence is carried whole into the driver's error, which only puts its own prefix
  // in front.
  const ProcessingError wrapped(ProcessingError::Variant::kPackMeta, check("[]"));
  EXPECT_EQ(wrapped.text(), "Pack metadata file error: Syntax error: The JSON value is not an object");
}

// The formats sit on both sides of each change: 3 and 4, 4 and 5, 6 and 7. From 4 the grayscale
// and banner quirks are gone, from 5 the Ogg one, and from 7 the Java 8 one. The mask leaves out
// translation segments up to 6, legacy language files from 4 and legacy text credits from 7. The
// extreme integers show that the outer bands have no end.
TEST(PackMeta, QuirkAndAssetTypeBands) {
  using Q = MinecraftQuirk;
  using A = AssetType;
  struct Case {
    std::int32_t pack_format;
    std::vector<Q> quirks;
    // Types taken away from the full mask, so a row names only what its format excludes.
    std::vector<A> left_out;
  };
  const std::vector<Q> all_quirks = {
      Q::kGrayscaleImagesGammaMiscorrection, Q::kRestrictiveBannerLayerTextureFormatCheck,
      Q::kBadEntityEyeLayerTextureTransparencyBlending, Q::kJava8ZipParsing, Q::kOggObfuscationIncompatibility};
  const Case cases[] = {
      {-2147483648, all_quirks, {A::kTranslationUnitSegment}},
      {-1, all_quirks, {A::kTranslationUnitSegment}},
      {3, all_quirks, {A::kTranslationUnitSegment}},
      {4,
       {Q::kBadEntityEyeLayerTextureTransparencyBlending, Q::kJava8ZipParsing, Q::kOggObfuscationIncompatibility},
       {A::kTranslationUnitSegment, A::kLegacyLanguageFile}},
      {5,
       {Q::kBadEntityEyeLayerTextureTransparencyBlending, Q::kJava8ZipParsing},
       {A::kTranslationUnitSegment, A::kLegacyLanguageFile}},
      {6,
       {Q::kBadEntityEyeLayerTextureTransparencyBlending, Q::kJava8ZipParsing},
       {A::kTranslationUnitSegment, A::kLegacyLanguageFile}},
      {7, {Q::kBadEntityEyeLayerTextureTransparencyBlending}, {A::kLegacyLanguageFile, A::kLegacyTextCredits}},
      {15, {Q::kBadEntityEyeLayerTextureTransparencyBlending}, {A::kLegacyLanguageFile, A::kLegacyTextCredits}},
      {2147483647, {Q::kBadEntityEyeLayerTextureTransparencyBlending}, {A::kLegacyLanguageFile, A::kLegacyTextCredits}},
  };
  for (const Case& c : cases) {
    MinecraftQuirkSet quirks;
    for (const Q quirk : c.quirks) quirks.insert(quirk);
    AssetTypeMask mask = AssetTypeMask::full();
    for (const A type : c.left_out) mask.remove(type);
    EXPECT_EQ(detected_quirks(c.pack_format), quirks) << c.pack_format;
    EXPECT_EQ(detected_asset_type_mask(c.pack_format), mask) << c.pack_format;
  }
}

// One run of read_pack_meta over a pack directory, with a status channel.
struct StepRun {
  // The quirks and the mask are both input and output of the step: they hold the starting values
  // until detection replaces them.
  std::expected<void, PackMetaError> result;
  MinecraftQuirkSet quirks;
  AssetTypeMask mask;
  std::vector<StatusNotification> notifications;
};

// Runs the step on this thread and gathers its notifications afterwards. Nothing is received while
// the step runs, so what it sends has to fit in the channel's capacity.
StepRun run_step(const std::filesystem::path& pack, bool detect_quirks, bool detect_mask, bool with_sender = true) {
  auto [sender, receiver] = StatusChannel::make(kStatusChannelCapacity);
  // Two quirks are set at the start, while format 15 detects one and format 3 detects five. A kept
  // set therefore cannot be mistaken for a detected one in the tests that use those formats.
  StepRun step{{}, MinecraftQuirkSet(0b11000), only_metadata(), {}};
  step.result = read_pack_meta(OsFilesystem(), pack, step.quirks, detect_quirks, with_sender ? &sender : nullptr,
                               detect_mask, step.mask);
  { auto dropped = std::move(sender); }
  // The sender has been moved into a scope that has just ended, so the channel has no sender left
  // when its notifications are gathered.
  step.notifications = testing::receive_all(receiver);
  return step;
}

// With both detections on, the starting quirks and mask are replaced outright and not merged. The
// quirks are announced in a single notice; the mask gets none.
TEST(PackMeta, ReadsTheFileAndReplacesQuirksAndMask) {
  testing::TempDir pack;
  pack.write("pack.mcmeta", meta("15"));
  const StepRun step = run_step(pack.path(), true, true);
  ASSERT_TRUE(step.result.has_value()) << step.result.error().text();
  EXPECT_EQ(step.quirks, detected_quirks(15));
  EXPECT_EQ(step.mask, detected_asset_type_mask(15));
  ASSERT_EQ(step.notifications.size(), 1u);
  EXPECT_EQ(std::get<Notice>(step.notifications[0]).text,
            "Working around automatically detected Minecraft quirks: "
            "bad_entity_eye_layer_texture_transparency_blending");

  // Format 3 brings in five quirks, which pins their order and separators in the notice. Should no
  // notice arrive, at(0) throws and the test fails instead of reading past the end.
  pack.write("pack.mcmeta", meta("3"));
  EXPECT_EQ(std::get<Notice>(run_step(pack.path(), true, false).notifications.at(0)).text,
            "Working around automatically detected Minecraft quirks: grayscale_images_gamma_miscorrection, "
            "restrictive_banner_layer_texture_format_check, bad_entity_eye_layer_texture_transparency_blending, "
            "java8_zip_parsing, ogg_obfuscation_incompatibility");

  // Without a sender the quirks are still replaced.
  const StepRun silent = run_step(pack.path(), true, false, /*with_sender=*/false);
  EXPECT_EQ(silent.quirks, detected_quirks(3));
  EXPECT_TRUE(silent.notifications.empty());
}

// Validation does not depend on detection: the step still has to succeed on a good file, but it
// leaves the caller's values alone and sends nothing.
TEST(PackMeta, DetectionOffKeepsTheOptionsButStillValidates) {
  testing::TempDir pack;
  pack.write("pack.mcmeta", meta("15"));
  const StepRun step = run_step(pack.path(), false, false);
  ASSERT_TRUE(step.result.has_value());
  EXPECT_EQ(step.quirks, MinecraftQuirkSet(0b11000));
  EXPECT_EQ(step.mask, only_metadata());
  EXPECT_TRUE(step.notifications.empty());

  pack.write("pack.mcmeta", meta("7.0"));
  // Detection is on this time, yet the bad format stops the step before it writes anything. The
  // quirks and the mask keep their starting values, so a caller never sees half a result.
  const StepRun invalid = run_step(pack.path(), true, true);
  ASSERT_FALSE(invalid.result.has_value());
  EXPECT_EQ(invalid.result.error().text(), "Syntax error: \"pack_format\" version is not a Java integer");
  EXPECT_EQ(invalid.quirks, MinecraftQuirkSet(0b11000));
  EXPECT_EQ(invalid.mask, only_metadata());
  EXPECT_TRUE(invalid.notifications.empty());
}

// When both names exist, pack.mcmetac is preferred. It holds format 3 and pack.mcmeta holds 15, so
// the five quirks of format 3 prove which one was read.
TEST(PackMeta, CommentedFileWinsAndMissingFilesAreAnIoError) {
  testing::TempDir pack;
  pack.write("pack.mcmeta", meta("15"));
  pack.write("pack.mcmetac", meta("3") + " // with a comment");
  EXPECT_EQ(run_step(pack.path(), true, true).quirks, detected_quirks(3));

  // A pack.mcmetac that cannot be opened gives way silently.
  testing::TempDir directory_named_mcmetac;
  directory_named_mcmetac.mkdir("pack.mcmetac");
  directory_named_mcmetac.write("pack.mcmeta", meta("15"));
  EXPECT_TRUE(run_step(directory_named_mcmetac.path(), true, true).result.has_value());

  // With neither name present the failure is an I/O error carrying ENOENT, distinct from the
  // syntax and JSON errors that a file with bad content gives.
  testing::TempDir empty;
  const StepRun missing = run_step(empty.path(), true, true);
  ASSERT_FALSE(missing.result.has_value());
  EXPECT_EQ(missing.result.error().variant(), PackMetaError::Variant::kIo);
  EXPECT_EQ(missing.result.error().text(), "I/O error: " + IoError::from_errno(ENOENT).text());

  // An empty file was found and read, so it fails as JSON, at column 0, and not as an absent file.
  testing::TempDir bad;
  bad.write("pack.mcmeta", "");
  EXPECT_EQ(run_step(bad.path(), true, true).result.error().text(),
            "JSON error: EOF while parsing a value at line 1 column 0");
}

// The file is read only where a link to it stays inside the pack.
TEST(PackMeta, FollowsALinkOnlyInsideThePack) {
  testing::TempDir pack;
  testing::TempDir outside;
  // The link's target holds format 3 and the one outside holds 15, so following the wrong link
  // would show in the quirks.
  pack.write("meta/pack.json", meta("3"));
  outside.write("pack.mcmeta", meta("15"));
  ASSERT_EQ(::symlink("meta/pack.json", (pack.path() / "pack.mcmeta").c_str()), 0);
  EXPECT_EQ(run_step(pack.path(), true, true).quirks, detected_quirks(3));

  // Both names now lead outside the pack. The old pack.mcmeta has to be unlinked first, because
  // symlink does not replace an existing name. The refused pack.mcmetac gives way to pack.mcmeta,
  // and the error reported is that of the second name.
  ASSERT_EQ(::symlink((outside.path() / "pack.mcmeta").c_str(), (pack.path() / "pack.mcmetac").c_str()), 0);
  ASSERT_EQ(::unlink((pack.path() / "pack.mcmeta").c_str()), 0);
  ASSERT_EQ(::symlink((outside.path() / "pack.mcmeta").c_str(), (pack.path() / "pack.mcmeta").c_str()), 0);
  const StepRun step = run_step(pack.path(), true, true);
  ASSERT_FALSE(step.result.has_value());
  EXPECT_EQ(step.result.error().text(),
            "I/O error: Symbolic link not followed: " + (pack.path() / "pack.mcmeta").string() +
                " leads outside the pack directory");
}

}  // namespace
}  // namespace marrowkit

// Candidates, the dispatch table and the task permits.
#include <gtest/gtest.h>

#include "src/driver/candidate.h"
#include "src/driver/pack_file_dispatch.h"
#include "src/driver/task_permits.h"

namespace marrowkit {
namespace {

// Compares variant indexes, so the kinds of options and their order are pinned but not their field
// values. CustomFileOptions is not among the expected defaults.
TEST(Candidate, DefaultListOrder) {
  const auto defaults = default_candidates();
  const std::vector<std::size_t> expected = {
      Candidate(JsonFileOptions{}).index(),
      Candidate(AudioFileOptions{}).index(),
      Candidate(PngFileOptions{}).index(),
      Candidate(PropertiesFileOptions{}).index(),
      Candidate(ShaderFileOptions{}).index(),
      Candidate(LegacyLanguageFileOptions{}).index(),
      Candidate(CommandFunctionFileOptions{}).index(),
      Candidate(PassthroughFileOptions{}).index(),
  };
  std::vector<std::size_t> actual;
  for (const Candidate& candidate : defaults) actual.push_back(candidate.index());
  EXPECT_EQ(actual, expected);
}

TEST(Candidate, QuirkFieldsFollowTheQuirkSetWhateverTheRecordHeld) {
  MinecraftQuirkSet quirks;
  quirks.insert(MinecraftQuirk::kBadEntityEyeLayerTextureTransparencyBlending);
  quirks.insert(MinecraftQuirk::kOggObfuscationIncompatibility);

  // Two fields start at the opposite of what the quirk set asks for, so set_quirk_fields must both
  // clear and set: a version that only switched fields on would leave the first one true.
  Candidate png = PngFileOptions{.grayscale_images_gamma_miscorrection_quirk = true,
                                 .bad_entity_eye_layer_texture_transparency_blending_quirk = false};
  set_quirk_fields(png, quirks);
  const auto& png_options = std::get<PngFileOptions>(png);
  EXPECT_FALSE(png_options.grayscale_images_gamma_miscorrection_quirk);
  EXPECT_FALSE(png_options.restrictive_banner_layer_texture_format_check_quirk);
  EXPECT_TRUE(png_options.bad_entity_eye_layer_texture_transparency_blending_quirk);

  Candidate audio = AudioFileOptions{};
  set_quirk_fields(audio, quirks);
  // This field runs against the quirk: the quirk in the set makes it false, and the empty set
  // below makes it true again on the same record.
  EXPECT_FALSE(std::get<AudioFileOptions>(audio).ogg_obfuscation_permitted);
  set_quirk_fields(audio, MinecraftQuirkSet());
  EXPECT_TRUE(std::get<AudioFileOptions>(audio).ogg_obfuscation_permitted);
}

TEST(PackFileDispatch, FirstAcceptingAssetTypeInAscendingOrder) {
  struct Case {
    std::vector<AssetType> types;
    Candidate candidate;
    std::optional<AssetType> accepting;
  };
  // Where two types would do, the first one listed is expected, as with kMinecraftModel before
  // kGenericJson. An empty result means that no listed type accepts the candidate. kCustom is
  // accepted only by CustomFileOptions with force_include on, and not by PassthroughFileOptions.
  const std::vector<Case> cases = {
      {{AssetType::kMinecraftModel, AssetType::kGenericJson}, JsonFileOptions{}, AssetType::kMinecraftModel},
      {{AssetType::kGenericTexture}, JsonFileOptions{}, std::nullopt},
      {{AssetType::kBannerLayer, AssetType::kGenericTexture}, PngFileOptions{}, AssetType::kBannerLayer},
      {{AssetType::kGenericAudio}, AudioFileOptions{}, AssetType::kGenericAudio},
      {{AssetType::kGenericProperties}, PropertiesFileOptions{}, AssetType::kGenericProperties},
      {{AssetType::kGenericProperties}, ShaderFileOptions{}, std::nullopt},
      {{AssetType::kTranslationUnitSegment}, ShaderFileOptions{}, AssetType::kTranslationUnitSegment},
      {{AssetType::kLegacyLanguageFile}, LegacyLanguageFileOptions{}, AssetType::kLegacyLanguageFile},
      {{AssetType::kNbtStructure}, PassthroughFileOptions{}, AssetType::kNbtStructure},
      {{AssetType::kTrueTypeFont}, CustomFileOptions{.force_include = true}, std::nullopt},
      {{AssetType::kCommandFunction}, CommandFunctionFileOptions{}, AssetType::kCommandFunction},
      {{AssetType::kCustom}, CustomFileOptions{.force_include = true}, AssetType::kCustom},
      {{AssetType::kCustom}, CustomFileOptions{.force_include = false}, std::nullopt},
      {{AssetType::kCustom}, PassthroughFileOptions{}, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The rows have no names, so a failure is identified by its index.
    SCOPED_TRACE(i);
    EXPECT_EQ(accepting_asset_type(cases[i].types, cases[i].candidate), cases[i].accepting);
  }
}

TEST(TaskPermits, TwicePerThreadSaturatingAtTheSemaphoreMaximum) {
  EXPECT_EQ(TaskPermits::permit_count(0), 2);
  EXPECT_EQ(TaskPermits::permit_count(1), 2);
  EXPECT_EQ(TaskPermits::permit_count(15), 30);
  EXPECT_EQ(TaskPermits::permit_count(UINT64_MAX), TaskPermits::Semaphore::max());
  // This value is 2^63, whose double wraps to 0 in 64 bits, so multiplying before the range test
  // would give no permits at all.
  EXPECT_EQ(TaskPermits::permit_count(UINT64_MAX / 2 + 1), TaskPermits::Semaphore::max());
}

// One thread gives two permits, so both calls below return at once. A third while they are held
// would block this thread for good.
TEST(TaskPermits, PermitsAreGivenBackWhenDropped) {
  auto permits = TaskPermits::create(1);
  {
    TaskPermits::Permit first = TaskPermits::acquire(permits);
    TaskPermits::Permit second = TaskPermits::acquire(permits);
    EXPECT_EQ(permits->in_use(), 2u);
    // The move passes the permit on without taking another, so the count stays at 2. Three Permit
    // objects are destroyed at the end of the block, but only two of them still hold something to
    // give back.
    TaskPermits::Permit moved = std::move(first);
    EXPECT_EQ(permits->in_use(), 2u);
  }
  EXPECT_EQ(permits->in_use(), 0u);
  // Shows that the semaphore itself got its counts back, and not just the in_use counter:
  // otherwise this call would hang.
  TaskPermits::Permit again = TaskPermits::acquire(permits);
  EXPECT_EQ(permits->in_use(), 1u);
}

}  // namespace
}  // namespace marrowkit

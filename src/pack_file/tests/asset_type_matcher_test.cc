/*
 * Checks which asset types a matcher reports for a pack path, and which kind and comment flag
 * belong to each asset type. The path test runs one table against three matchers, whose masks from
 * enabled_types() decide what they may report; kCustom is the expected answer where no enabled
 * type fits. The column test walks the whole enum instead, so a type added in the wrong place
 * shows up there.
 */
#include "src/pack_file/asset_type_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

using enum AssetType;

// kCustom goes out in each case, because a matcher built from a mask that still holds it throws,
// as CustomHasNoPattern checks.
AssetTypeMask enabled_types(bool optifine, bool pack_icon) {
  AssetTypeMask mask = AssetTypeMask::full();
  mask.remove(kCustom);
  if (!pack_icon) mask.remove(kPackIcon);
  // Walks a fresh full mask, not `mask`, so that removing types does not disturb the iteration.
  for (AssetType type : AssetTypeMask::full().members()) {
    if (!optifine && asset_type_mod(type) == MinecraftMod::kOptiFine) mask.remove(type);
  }
  return mask;
}

TEST(AssetTypeMatcher, ClassifiesPackPaths) {
  const AssetTypeMatcher all(enabled_types(true, true));
  const AssetTypeMatcher no_optifine(enabled_types(false, true));
  const AssetTypeMatcher no_pack_icon(enabled_types(true, false));
  struct Case {
    // A reference, so the matchers above must outlive the table.
    const AssetTypeMatcher& matcher;
    std::string path;
    std::vector<AssetType> types;
  };
  // The lists are compared in order, so a row also fixes that the specific type comes before the
  // generic one. Matching is case-sensitive ("PACK.PNG" is custom), and a name that is only an
  // extension, such as ".png", does not count as a texture.
  const Case cases[] = {
      {all, "pack.mcmeta", {kMinecraftMetadata}},
      {all, "pack.mcmetac", {kMinecraftMetadataWithComments}},
      {all, "pack.png", {kPackIcon}},
      {all, "assets/minecraft/textures/block/stone.png", {kGenericTexture}},
      {all, "assets/minecraft/textures/stone.png", {kGenericTexture}},
      {all, "assets/minecraft/textures/entity/banner/base.png", {kBannerLayer, kGenericTexture}},
      {all, "assets/minecraft/textures/entity/enderman/enderman_eyes.png", {kEyeLayer, kGenericTexture}},
      {all, "assets/minecraft/textures/effect/x.png", {kAuxiliaryShaderTargetTexture, kGenericTexture}},
      {all, "assets/minecraft/models/block/stone.json", {kMinecraftModel, kGenericJson}},
      {all, "assets/minecraft/models/stone.json", {kGenericJson}},
      {all, "assets/minecraft/optifine/cit/a.json", {kOptifineVanillaItemModel, kGenericJson}},
      {all, "assets/minecraft/optifine/cit/a.png", {kOptifineTexture}},
      {all, "assets/minecraft/textures/block/water.png.mcmeta", {kMinecraftMetadata}},
      {all, "assets/minecraft/optifine/ctm/glass/1.png.mcmeta", {kOptifineVanillaTextureMetadata}},
      {all, "assets/minecraft/x.bin", {kFontCharacterSizes}},
      {all, "assets/mtr/custom_directory/a.png", {kMtr3CustomGenericTexture}},
      {all, "assets/x/sounds/b.c.oga", {kGenericOggVorbisAudio}},
      {all, "assets/minecraft/optifine/sky/world0/sky1.properties", {kGenericProperties}},
      {all, "x.txt", {kCustom}},
      {all, "assets/minecraft/textures/.png", {kCustom}},
      {all, "PACK.PNG", {kCustom}},
      {all, "assets/minecraft/textures/a\nb.png", {kGenericTexture}},
      {no_optifine, "assets/minecraft/optifine/cit/a.json", {kGenericJson}},
      {no_optifine, "assets/minecraft/optifine/cit/sword.json", {kGenericJson}},
      {no_optifine, "assets/minecraft/optifine/sky/world0/sky1.properties", {kCustom}},
      {no_optifine, "assets/minecraft/mcpatcher/sky/world0/sky1.properties", {kCustom}},
      {no_pack_icon, "pack.png", {kCustom}},
      {no_pack_icon, "assets/minecraft/textures/entity/shield_base.png", {kBannerLayer, kGenericTexture}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.matcher.matching_asset_types(c.path), c.types) << c.path;
}

TEST(AssetType, KindAndCommentsColumns) {
  // The first asset type of each kind's run, in the table's order.
  const std::vector<std::pair<AssetType, PackFileKind>> runs = {
      {AssetType::kMinecraftMetadata, PackFileKind::kJson},
      {AssetType::kGenericOggVorbisAudio, PackFileKind::kAudio},
      {AssetType::kPackIcon, PackFileKind::kPng},
      {AssetType::kGenericProperties, PackFileKind::kProperties},
      {AssetType::kVertexShader, PackFileKind::kShader},
      {AssetType::kLegacyLanguageFile, PackFileKind::kLegacyLanguage},
      {AssetType::kTrueTypeFont, PackFileKind::kPassthrough},
      {AssetType::kCommandFunction, PackFileKind::kCommandFunction},
      {AssetType::kCustom, PackFileKind::kPassthrough},
  };
  // `run` is the index of the run that the current type belongs to. It moves on when the next
  // run's first type turns up: at kGenericOggVorbisAudio it goes from 0 to 1 and stays there until
  // kPackIcon. The bound check leaves it on the last run.
  std::size_t run = 0;
  for (int index = 0; index < kAssetTypeCount; ++index) {
    const auto type = static_cast<AssetType>(index);
    if (run + 1 < runs.size() && type == runs[run + 1].first) ++run;
    EXPECT_EQ(asset_type_kind(type), runs[run].second) << asset_type_name(type);
    // The expected flag comes from the name, so a type that allows comments has to end in
    // "WithComments" and no other type may.
    const bool with_comments = asset_type_name(type).ends_with("WithComments");
    EXPECT_EQ(asset_type_allows_comments(type), with_comments) << asset_type_name(type);
  }
}

TEST(AssetTypeMatcher, CustomHasNoPattern) {
  EXPECT_THROW(AssetTypeMatcher{AssetTypeMask::full()}, InternalError);
}

}  // namespace
}  // namespace marrowkit

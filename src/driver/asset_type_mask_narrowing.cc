/*
 * Only ever removes types from its own copy of the mask, so a type the caller left out stays out.
 */
#include "src/driver/asset_type_mask_narrowing.h"

namespace marrowkit {

AssetTypeMask narrow_asset_type_mask(AssetTypeMask mask, const GlobalOptions& global_options) {
  if (global_options.skip_pack_icon) mask.remove(AssetType::kPackIcon);
  for (int index = 0; index < kAssetTypeCount; ++index) {
    const auto type = static_cast<AssetType>(index);
    const std::optional<MinecraftMod> mod = asset_type_mod(type);
    // A type without a mod is kept whatever allow_mods holds.
    if (mod && !global_options.allow_mods.contains(*mod)) mask.remove(type);
  }
  mask.remove(AssetType::kCustom);
  return mask;
}

}  // namespace marrowkit

// The asset types a run recognises: the mask left by the pack metadata
// step, without PackIcon when skip_pack_icon is set, without the types of
// every mod that allow_mods does not name, and always without Custom,
// which has no pattern (it is what a file is when none matches).
#ifndef MARROWKIT_SRC_DRIVER_ASSET_TYPE_MASK_NARROWING_H_
#define MARROWKIT_SRC_DRIVER_ASSET_TYPE_MASK_NARROWING_H_

#include "src/options/global_options.h"
#include "src/pack_file/asset_type.h"

namespace marrowkit {

AssetTypeMask narrow_asset_type_mask(AssetTypeMask mask, const GlobalOptions& global_options);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_ASSET_TYPE_MASK_NARROWING_H_

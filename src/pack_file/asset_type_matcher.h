// AssetTypeMatcher: classifies a pack file by its relative path. Holds the
// glob patterns of the asset types of one mask (never Custom), compiled in
// ascending order into one glob set, together with that mask. Built once
// per run and shared read-only.
#ifndef MARROWKIT_SRC_PACK_FILE_ASSET_TYPE_MATCHER_H_
#define MARROWKIT_SRC_PACK_FILE_ASSET_TYPE_MATCHER_H_

#include <string_view>
#include <vector>

#include "src/glob/glob_set.h"
#include "src/pack_file/asset_type.h"

namespace marrowkit {

class AssetTypeMatcher {
 public:
  // `mask` must not hold Custom. The patterns are fixed, so one that does
  // not compile is an internal error.
  explicit AssetTypeMatcher(AssetTypeMask mask);

  AssetTypeMask mask() const {
    return mask_;
  }
  // The asset types whose patterns match `relative_path`, in ascending
  // order, or [Custom] when none does. One match of the glob set.
  std::vector<AssetType> matching_asset_types(std::string_view relative_path) const;

 private:
  AssetTypeMask mask_;
  std::vector<AssetType> members_;  // pattern k of globs_ is members_[k]'s
  GlobSet globs_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_ASSET_TYPE_MATCHER_H_

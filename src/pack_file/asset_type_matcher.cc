/*
 * Compiles the patterns of a mask's asset types into one glob set and translates the pattern
 * positions that a path matches back into asset types.
 */
#include "src/pack_file/asset_type_matcher.h"

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

GlobSet compile_asset_type_globs(const std::vector<AssetType>& members) {
  std::vector<std::string_view> patterns;
  patterns.reserve(members.size());
  for (AssetType type : members) {
    if (type == AssetType::kCustom) internal_error("The Custom asset type has no glob pattern to match");
    patterns.push_back(asset_type_glob(type));
  }
  auto globs = GlobSet::compile(patterns);
  if (!globs) internal_error("An asset type glob pattern does not compile: " + globs.error().text());
  return std::move(*globs);
}

}  // namespace

// globs_ is built from members_, so members_ must stay declared before it in the class:
// declaration order decides which is initialized first.
AssetTypeMatcher::AssetTypeMatcher(AssetTypeMask mask)
    : mask_(mask), members_(mask.members()), globs_(compile_asset_type_globs(members_)) {}

std::vector<AssetType> AssetTypeMatcher::matching_asset_types(std::string_view relative_path) const {
  std::vector<AssetType> types;
  // k is a pattern position, not an enumerator: with members 2 and 14, k = 1 means type 14.
  for (std::size_t k : globs_.matches(relative_path)) types.push_back(members_[k]);
  if (types.empty()) types.push_back(AssetType::kCustom);
  return types;
}

}  // namespace marrowkit

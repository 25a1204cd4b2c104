/*
 * Maps an asset type to one of two path lists and runs that list's compiled paths over a parsed
 * document. A caller asks bloat_list_for first and goes on to debloat_json_model only when a list
 * comes back. The removers come from a cache filled per list, so using one list does not compile
 * the other.
 */
#include "src/pack_file/json_file/debloater.h"

#include <span>
#include <string>
#include <vector>

#include "src/pack_file/json_file/json_path_remover.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

// One per thread: each list is compiled on the thread's first use of it.
struct DebloatSelectorCache {
  std::optional<std::vector<JsonPathRemover>> model;
  std::optional<std::vector<JsonPathRemover>> train_model;
};

thread_local DebloatSelectorCache debloat_selector_cache;

std::vector<JsonPathRemover> compile_all(std::span<const std::string_view> paths) {
  std::vector<JsonPathRemover> removers;
  removers.reserve(paths.size());
  for (const std::string_view path : paths) {
    auto remover = JsonPathRemover::compile(path);
    // The paths are constants, so a failure here means a list entry outside the forms
    // JsonPathRemover takes, not a bad document.
    if (!remover) internal_error("A bloat path does not compile: " + std::string(path));
    removers.push_back(std::move(*remover));
  }
  return removers;
}

const std::vector<JsonPathRemover>& removers_for(BloatList list) {
  DebloatSelectorCache& cache = debloat_selector_cache;
  if (list == BloatList::kModel) {
    if (!cache.model) cache.model = compile_all(kModelBloatPaths);
    return *cache.model;
  }
  if (!cache.train_model) cache.train_model = compile_all(kTrainModelBloatPaths);
  return *cache.train_model;
}

}  // namespace

std::optional<BloatList> bloat_list_for(AssetType type) {
  switch (type) {
    case AssetType::kMinecraftModel:
    case AssetType::kMinecraftModelWithComments:
    case AssetType::kOptifineVanillaItemModel:
    case AssetType::kOptifineVanillaItemModelWithComments:
      return BloatList::kModel;
    case AssetType::kMtr3CustomTrainModel:
    case AssetType::kMtr3CustomTrainModelWithComments:
      return BloatList::kTrainModel;
    default:
      return std::nullopt;
  }
}

void debloat_json_model(JsonValue& document, BloatList list) {
  // The order shows in the output because swap-removal moves members: from a, b, c, d, removing a
  // then b leaves d, c, while b then a leaves c, d.
  for (const JsonPathRemover& remover : removers_for(list)) remover.remove_from(document);
}

}  // namespace marrowkit

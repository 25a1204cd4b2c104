// Removal of the members of model files that the game never reads (editor
// comments, credits, modelling-tool state), by two fixed lists of paths
// applied in order. Each worker thread compiles a list on its first use and
// keeps it until it ends; threads share nothing.
#ifndef MARROWKIT_SRC_PACK_FILE_JSON_FILE_DEBLOATER_H_
#define MARROWKIT_SRC_PACK_FILE_JSON_FILE_DEBLOATER_H_

#include <array>
#include <optional>
#include <string_view>

#include "src/json/json_value.h"
#include "src/pack_file/asset_type.h"

namespace marrowkit {

enum class BloatList {
  kModel,       // block and item models, OptiFine item models
  kTrainModel,  // Minecraft Transit Railway 3 train models
};

inline constexpr std::array<std::string_view, 5> kModelBloatPaths = {
    "$..__comment", "$..__comment__", "$.._comment", "$.credit", "$.groups",
};

inline constexpr std::array<std::string_view, 37> kTrainModelBloatPaths = {
    "$..__comment",
    "$..__comment__",
    "$.._comment",
    "$.meta",
    "$.name",
    "$.geometry_name",
    "$.modded_entity_version",
    "$.ambientocclusion",
    "$.front_gui_light",
    "$.visible_box",
    "$.variable_placeholders",
    "$.overrides",
    "$.flag",
    "$.textures",
    "$.animations",
    "$['animation_variable_placeholders']",
    "$.display",
    "$.backgrounds",
    "$.history",
    "$.history_index",
    "$.fabricOptions",
    "$.elements[*].autouv",
    "$.elements[*].color",
    "$.elements[*].visibility",
    "$.elements[*].export",
    "$.elements[*].faces",
    "$.outliner[*]..origin",
    "$.outliner[*]..color",
    "$.outliner[*]..uuid",
    "$.outliner[*]..export",
    "$.outliner[*]..isOpen",
    "$.outliner[*]..locked",
    "$.outliner[*]..visibility",
    "$.outliner[*]..autouv",
    "$.outliner[*]..shade",
    "$.outliner[*]..rotation",
    "$.outliner[*]..reset",
};

// The list an asset type is debloated with, if any.
std::optional<BloatList> bloat_list_for(AssetType type);

// Applies every path of `list`, in order, to `document`.
void debloat_json_model(JsonValue& document, BloatList list);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_JSON_FILE_DEBLOATER_H_

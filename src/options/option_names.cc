/*
 * Turns values of the option enumerations into their names, using the value's number as an index
 * into a table of names. The public functions only choose the table and the wording for an unknown
 * value; name_of does the lookup.
 */
#include <array>
#include <cstddef>
#include <string>

#include "src/options/enum_names.h"
#include "src/options/file_options.h"
#include "src/options/global_options.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

// Needs values numbered from 0 in table order. N is deduced from the table, so the bound follows
// its length: a MinecraftQuirk cast from 5, with five names, ends in internal_error instead of
// reading past the table.
template <typename Enum, std::size_t N>
std::string_view name_of(Enum value, const std::array<std::string_view, N>& names, const char* what) {
  const auto index = static_cast<std::size_t>(value);
  if (index >= N) internal_error(std::string("Unknown ") + what);
  return names[index];
}

}  // namespace

std::string_view minecraft_quirk_name(MinecraftQuirk quirk) {
  return name_of(quirk, kMinecraftQuirkNames, "Minecraft quirk");
}

std::string_view minecraft_mod_name(MinecraftMod mod) {
  return name_of(mod, kMinecraftModNames, "Minecraft mod");
}

std::string_view zip_spec_conformance_level_name(ZipSpecConformanceLevel level) {
  return name_of(level, kZipSpecConformanceLevelNames, "ZIP specification conformance level");
}

std::string_view bitrate_control_mode_name(BitrateControlMode mode) {
  return name_of(mode, kBitrateControlModeNames, "bitrate control mode");
}

std::string_view color_quantization_target_name(ColorQuantizationTarget target) {
  return name_of(target, kColorQuantizationTargetNames, "color quantization target");
}

std::string_view shader_source_transformation_strategy_name(ShaderSourceTransformationStrategy strategy) {
  return name_of(strategy, kShaderSourceTransformationStrategyNames, "shader source transformation strategy");
}

// Only the lengths are compared: two swapped names would still compile.
static_assert(kMinecraftQuirkNames.size() == kMinecraftQuirkCount);
static_assert(kMinecraftModNames.size() == kMinecraftModCount);

}  // namespace marrowkit

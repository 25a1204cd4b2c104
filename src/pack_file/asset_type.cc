/*
 * Keeps what is known about each asset type in one constexpr table and answers the per-type
 * queries from it, and walks asset type sets held as 64-bit masks. The queries go through info(),
 * which turns the enumerator into a row number and checks its bound. Row order must therefore
 * equal enumerator order: a surplus row fails to compile, but swapped rows would silently give a
 * type another type's data. The mask functions work on the same numbering, since bit n stands for
 * row n.
 */
#include "src/pack_file/asset_type.h"

#include <array>
#include <bit>
#include <string>

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

// One table row. The string views point at string literals, so the views handed out by the
// accessors stay valid for the whole run.
struct AssetTypeInfo {
  std::string_view name;
  std::string_view glob;  // empty for Custom
  std::optional<MinecraftMod> mod;
  // Empty where the row says kKeep; a value is written without its dot, as in "json".
  std::optional<std::string_view> canonical_extension;
  PackFileKind kind;
  // The default lets a row leave out its last column, so only rows that end in kComments accept
  // comments.
  bool allows_comments = false;
};

constexpr auto kOptiFine = MinecraftMod::kOptiFine;
constexpr auto kMtr3 = MinecraftMod::kMinecraftTransitRailway3;
// A default-constructed optional is empty, so this and kKeep below are the table's "no value"
// entries.
constexpr std::optional<MinecraftMod> kNoMod;
constexpr std::optional<std::string_view> kKeep;
constexpr auto kJson = PackFileKind::kJson;
constexpr auto kAudio = PackFileKind::kAudio;
constexpr auto kPng = PackFileKind::kPng;
constexpr auto kProperties = PackFileKind::kProperties;
constexpr auto kShader = PackFileKind::kShader;
constexpr auto kLegacyLanguage = PackFileKind::kLegacyLanguage;
constexpr auto kCommandFunction = PackFileKind::kCommandFunction;
constexpr auto kPassthrough = PackFileKind::kPassthrough;
constexpr bool kComments = true;

constexpr std::string_view kPropertiesGlob =
    "assets/*/{mcpatcher,optifine}/{gui/background.properties,bettergrass.properties,color.properties,"
    "colormap/blocks/**/?*.properties,block.properties,cit/**/?*.properties,ctm/**/?*.properties,"
    "anim/**/?*.properties,gui/container/**/?*.properties,dynamic_lights.properties,emissive.properties,"
    "font/ascii.properties,font/ascii_sga.properties,gui/loading/loading.properties,natural.properties,"
    "mob/**/?*.properties,random/**/?*.properties,sky/world[0-9]*/sky[0-9]*.properties,"
    "sky/world[0-9]*/sun.properties,sky/world[0-9]*/moon_phases.properties}";

// Indexed by AssetType. Columns: name, glob pattern, owning mod, canonical
// extension, kind, comments allowed.
constexpr std::array<AssetTypeInfo, kAssetTypeCount> kAssetTypes = {{
    {"MinecraftMetadata", "{pack.mcmeta,assets/*/textures/**/?*.mcmeta}", kNoMod, kKeep, kJson},
    {"MinecraftMetadataWithComments", "{pack.mcmetac,assets/*/textures/**/?*.mcmetac}", kNoMod, "mcmeta", kJson,
     kComments},
    {"MinecraftModel", "assets/*/models/{block,item}/**/?*.json", kNoMod, kKeep, kJson},
    {"MinecraftModelWithComments", "assets/*/models/{block,item}/**/?*.jsonc", kNoMod, "json", kJson, kComments},
    {"OptifineCustomEntityModel", "assets/minecraft/{mcpatcher,optifine}/cem/?*.jem", kOptiFine, kKeep, kJson},
    {"OptifineCustomEntityModelWithComments", "assets/minecraft/{mcpatcher,optifine}/cem/?*.jemc", kOptiFine, "jem",
     kJson, kComments},
    {"OptifineCustomEntityModelPart", "assets/minecraft/{mcpatcher,optifine}/cem/?*.jpm", kOptiFine, kKeep, kJson},
    {"OptifineCustomEntityModelPartWithComments", "assets/minecraft/{mcpatcher,optifine}/cem/?*.jpmc", kOptiFine, "jpm",
     kJson, kComments},
    {"OptifineVanillaItemModel", "assets/*/{mcpatcher,optifine}/cit/**/?*.json", kOptiFine, kKeep, kJson},
    {"OptifineVanillaItemModelWithComments", "assets/*/{mcpatcher,optifine}/cit/**/?*.jsonc", kOptiFine, "json", kJson,
     kComments},
    {"OptifineVanillaTextureMetadata", "assets/*/{mcpatcher,optifine}/**/?*.png.mcmeta", kOptiFine, kKeep, kJson},
    {"OptifineVanillaTextureMetadataWithComments", "assets/*/{mcpatcher,optifine}/**/?*.png.mcmetac", kOptiFine,
     "mcmeta", kJson, kComments},
    {"Mtr3CustomTrainModel", "assets/mtr/**/?*.bbmodel", kMtr3, kKeep, kJson},
    {"Mtr3CustomTrainModelWithComments", "assets/mtr/**/?*.bbmodelc", kMtr3, "bbmodel", kJson, kComments},
    {"GenericJson", "{assets,data}/*/**/?*.json", kNoMod, kKeep, kJson},
    {"GenericJsonWithComments", "{assets,data}/*/**/?*.jsonc", kNoMod, "json", kJson, kComments},
    {"GenericOggVorbisAudio", "assets/*/sounds/**/?*.{ogg,oga}", kNoMod, "ogg", kAudio},
    {"GenericAudio", "assets/*/sounds/**/?*.{mp3,flac,wav,m4a}", kNoMod, "ogg", kAudio},
    {"PackIcon", "pack.png", kNoMod, kKeep, kPng},
    {"BannerLayer",
     "assets/minecraft/textures/entity/{banner/?*.png,banner_base.png,shield/?*.png,shield_base.png,"
     "shield_base_nopattern.png}",
     kNoMod, kKeep, kPng},
    {"EyeLayer",
     "assets/minecraft/textures/entity/{enderman/enderman_eyes.png,enderdragon/dragon_eyes.png,"
     "spider_eyes.png,phantom_eyes.png}",
     kNoMod, kKeep, kPng},
    {"AuxiliaryShaderTargetTexture", "assets/minecraft/textures/effect/**/?*.png", kNoMod, kKeep, kPng},
    {"OptifineTexture", "assets/*/{mcpatcher,optifine}/**/?*.png", kOptiFine, kKeep, kPng},
    {"Mtr3CustomGenericTexture", "assets/mtr/custom_directory/**/?*.png", kMtr3, kKeep, kPng},
    {"GenericTexture", "assets/*/textures/**/?*.png", kNoMod, kKeep, kPng},
    {"GenericProperties", kPropertiesGlob, kOptiFine, kKeep, kProperties},
    {"VertexShader", "assets/*/shaders/{core,program}/**/?*.vsh", kNoMod, kKeep, kShader},
    {"FragmentShader", "assets/*/shaders/{core,program}/**/?*.fsh", kNoMod, kKeep, kShader},
    {"TranslationUnitSegment", "assets/*/shaders/{core,program,include}/**/?*.glsl", kNoMod, kKeep, kShader},
    {"LegacyLanguageFile", "assets/*/lang/**/?*.lang", kNoMod, kKeep, kLegacyLanguage},
    {"TrueTypeFont", "assets/*/font/**/?*.ttf", kNoMod, kKeep, kPassthrough},
    {"FontCharacterSizes", "assets/*/**/?*.bin", kNoMod, kKeep, kPassthrough},
    {"Text", "assets/minecraft/texts/{end,splashes}.txt", kNoMod, kKeep, kPassthrough},
    {"LegacyTextCredits", "assets/minecraft/texts/credits.txt", kNoMod, kKeep, kPassthrough},
    {"NbtStructure", "data/*/structures/**/?*.nbt", kNoMod, kKeep, kPassthrough},
    {"CommandFunction", "data/*/functions/**/?*.mcfunction", kNoMod, kKeep, kCommandFunction},
    {"Custom", "", kNoMod, kKeep, kPassthrough},
}};

// Every accessor below reads its row through here. The enumeration has a fixed underlying type, so
// a cast can produce a value without an enumerator; 37 or more stops here instead of reading past
// the table. The reference is to static data and never dangles.
const AssetTypeInfo& info(AssetType type) {
  const auto index = static_cast<std::size_t>(index_of(type));
  if (index >= kAssetTypes.size()) internal_error("Unknown asset type");
  return kAssetTypes[index];
}

}  // namespace

std::string_view asset_type_name(AssetType type) {
  return info(type).name;
}

std::string_view asset_type_glob(AssetType type) {
  // Checked before the lookup, so that the placeholder in Custom's row never gets out as a
  // pattern. Code that walks a mask has to keep Custom out beforehand, as compile_asset_type_globs
  // does.
  if (type == AssetType::kCustom) internal_error("The Custom asset type has no glob pattern");
  return info(type).glob;
}

std::optional<MinecraftMod> asset_type_mod(AssetType type) {
  return info(type).mod;
}

// Both audio rows give "ogg" whatever the source extension was, which AudioFile::process relies on
// when it passes this value on.
std::optional<std::string_view> asset_type_canonical_extension(AssetType type) {
  return info(type).canonical_extension;
}

PackFileKind asset_type_kind(AssetType type) {
  return info(type).kind;
}

// Each row that sets the flag also names a canonical extension without the trailing "c": a jsonc
// file is given "json", a jemc file "jem". A new row of this sort needs both columns.
bool asset_type_allows_comments(AssetType type) {
  return info(type).allows_comments;
}

// Takes the lowest set bit each round: countr_zero gives its position, which is the enumerator,
// and rest & (rest - 1) clears it. Bits 10110 (22) go 22, 20, 16, 0 and yield types 1, 2 and 4.
// The ascending order matters to AssetTypeMatcher, which numbers its patterns by position in this
// list. An empty mask gives an empty vector.
std::vector<AssetType> AssetTypeMask::members() const {
  std::vector<AssetType> out;
  for (std::uint64_t rest = bits_; rest != 0; rest &= rest - 1) {
    out.push_back(static_cast<AssetType>(std::countr_zero(rest)));
  }
  return out;
}

std::optional<AssetType> AssetTypeMask::nth_member(std::size_t k) const {
  std::uint64_t rest = bits_;
  // Clears the k lowest members so that the wanted one is the lowest left. With bits 10110, k = 1
  // leaves 10100 and returns type 2, while k = 3 leaves nothing. The loop also ends once no bits
  // are left, so a huge k costs no extra rounds.
  for (; rest != 0 && k > 0; --k) rest &= rest - 1;
  // Must come before the cast: countr_zero of 0 is 64, which is no asset type.
  if (rest == 0) return std::nullopt;
  return static_cast<AssetType>(std::countr_zero(rest));
}

}  // namespace marrowkit

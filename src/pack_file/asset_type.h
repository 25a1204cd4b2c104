// AssetType: the 37 types of pack file, in their order of precedence, with
// each one's glob pattern, owning mod, canonical extension, the pack-file
// kind that processes its files and whether they may hold comments; and
// AssetTypeMask, a set of asset types (bit n for the n-th type). The
// columns come from one table (asset_type.cc); add a column there rather
// than testing ranges of the enumeration.
#ifndef MARROWKIT_SRC_PACK_FILE_ASSET_TYPE_H_
#define MARROWKIT_SRC_PACK_FILE_ASSET_TYPE_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "src/options/global_options.h"

namespace marrowkit {

enum class AssetType : std::uint8_t {
  kMinecraftMetadata,
  kMinecraftMetadataWithComments,
  kMinecraftModel,
  kMinecraftModelWithComments,
  kOptifineCustomEntityModel,
  kOptifineCustomEntityModelWithComments,
  kOptifineCustomEntityModelPart,
  kOptifineCustomEntityModelPartWithComments,
  kOptifineVanillaItemModel,
  kOptifineVanillaItemModelWithComments,
  kOptifineVanillaTextureMetadata,
  kOptifineVanillaTextureMetadataWithComments,
  kMtr3CustomTrainModel,
  kMtr3CustomTrainModelWithComments,
  kGenericJson,
  kGenericJsonWithComments,
  kGenericOggVorbisAudio,
  kGenericAudio,
  kPackIcon,
  kBannerLayer,
  kEyeLayer,
  kAuxiliaryShaderTargetTexture,
  kOptifineTexture,
  kMtr3CustomGenericTexture,
  kGenericTexture,
  kGenericProperties,
  kVertexShader,
  kFragmentShader,
  kTranslationUnitSegment,
  kLegacyLanguageFile,
  kTrueTypeFont,
  kFontCharacterSizes,
  kText,
  kLegacyTextCredits,
  kNbtStructure,
  kCommandFunction,
  kCustom,
};
inline constexpr int kAssetTypeCount = 37;

// The pack-file kinds: which one processes a file follows from its asset
// type (asset_type_kind).
enum class PackFileKind : std::uint8_t {
  kJson,
  kAudio,
  kPng,
  kProperties,
  kShader,
  kLegacyLanguage,
  kCommandFunction,
  kPassthrough,
};

inline constexpr int index_of(AssetType type) {
  return static_cast<int>(type);
}

// The name as written in the code, e.g. "MinecraftModel".
std::string_view asset_type_name(AssetType type);
// The glob pattern; asking it of Custom is an internal error.
std::string_view asset_type_glob(AssetType type);
// The mod the asset type belongs to, if any.
std::optional<MinecraftMod> asset_type_mod(AssetType type);
// The extension (without its dot) a processed file's entry name gets.
std::optional<std::string_view> asset_type_canonical_extension(AssetType type);
// The kind that processes the type's files (passthrough for Custom).
PackFileKind asset_type_kind(AssetType type);
// Whether the type's files may hold comments: the JSON types whose names
// end in WithComments.
bool asset_type_allows_comments(AssetType type);

class AssetTypeMask {
 public:
  static constexpr std::uint64_t kAllBits = (std::uint64_t{1} << kAssetTypeCount) - 1;

  constexpr AssetTypeMask() = default;
  static constexpr AssetTypeMask full() {
    return AssetTypeMask(kAllBits);
  }

  constexpr bool contains(AssetType type) const {
    return (bits_ >> index_of(type)) & 1u;
  }
  constexpr void insert(AssetType type) {
    bits_ |= std::uint64_t{1} << index_of(type);
  }
  constexpr void remove(AssetType type) {
    bits_ &= ~(std::uint64_t{1} << index_of(type));
  }
  constexpr std::uint64_t bits() const {
    return bits_;
  }
  // Members in ascending order.
  std::vector<AssetType> members() const;
  // The k-th member in ascending order (from 0), if there are more than k.
  std::optional<AssetType> nth_member(std::size_t k) const;

  friend constexpr bool operator==(AssetTypeMask, AssetTypeMask) = default;

 private:
  constexpr explicit AssetTypeMask(std::uint64_t bits) : bits_(bits) {}
  std::uint64_t bits_ = 0;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_ASSET_TYPE_H_

// The options file's data model: PressleOptions, GlobalOptions and the
// enumerations and one-byte sets they use. Plain values; the options
// reader is the only producer.
#ifndef MARROWKIT_SRC_OPTIONS_GLOBAL_OPTIONS_H_
#define MARROWKIT_SRC_OPTIONS_GLOBAL_OPTIONS_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/options/file_options.h"

namespace marrowkit {

enum class ZipSpecConformanceLevel : std::uint8_t {
  kPedantic = 0,
  kHigh = 1,
  kBalanced = 2,
  kDisregard = 3,
};

enum class MinecraftQuirk : std::uint8_t {
  kGrayscaleImagesGammaMiscorrection = 0,
  kRestrictiveBannerLayerTextureFormatCheck = 1,
  kBadEntityEyeLayerTextureTransparencyBlending = 2,
  kJava8ZipParsing = 3,
  kOggObfuscationIncompatibility = 4,
};
inline constexpr int kMinecraftQuirkCount = 5;

enum class MinecraftMod : std::uint8_t {
  kOptiFine = 0,
  kMinecraftTransitRailway3 = 1,
};
inline constexpr int kMinecraftModCount = 2;

// The option-file names: "grayscale_images_gamma_miscorrection", ...
std::string_view minecraft_quirk_name(MinecraftQuirk quirk);
// "OptiFine", "Minecraft Transit Railway 3".
std::string_view minecraft_mod_name(MinecraftMod mod);
std::string_view zip_spec_conformance_level_name(ZipSpecConformanceLevel level);

// A set of enumeration values in one byte: bit n for the value numbered n.
template <typename Enum>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  constexpr explicit EnumSet(std::uint8_t bits) : bits_(bits) {}
  constexpr bool contains(Enum value) const {
    return (bits_ >> static_cast<int>(value)) & 1u;
  }
  constexpr void insert(Enum value) {
    bits_ |= static_cast<std::uint8_t>(1u << static_cast<int>(value));
  }
  constexpr void erase(Enum value) {
    bits_ &= static_cast<std::uint8_t>(~(1u << static_cast<int>(value)));
  }
  constexpr bool empty() const {
    return bits_ == 0;
  }
  constexpr std::uint8_t bits() const {
    return bits_;
  }
  friend constexpr bool operator==(EnumSet, EnumSet) = default;

 private:
  std::uint8_t bits_ = 0;
};

using MinecraftQuirkSet = EnumSet<MinecraftQuirk>;
using MinecraftModSet = EnumSet<MinecraftMod>;

// Which of these shape the entries of the output, and so its options
// fingerprint, src/driver/options_fingerprint.h lists.
struct GlobalOptions {
  bool skip_pack_icon = false;
  bool validate_pack_metadata_file = true;
  ZipSpecConformanceLevel zip_spec_conformance_level = ZipSpecConformanceLevel::kPedantic;
  bool size_increasing_zip_obfuscation = false;
  std::uint8_t percentage_of_zip_structures_tuned_for_obfuscation_discretion = 0;
  bool never_store_pressle_times = false;
  bool recompress_compressed_files = false;
  std::uint8_t zip_compression_iterations = 20;
  bool automatic_minecraft_quirks_detection = true;
  MinecraftQuirkSet work_around_minecraft_quirks;
  bool automatic_asset_types_mask_detection = true;
  bool ignore_system_and_hidden_files = true;
  MinecraftModSet allow_mods;
  std::filesystem::path output_file_path = "pack.zip";
  // Never 0.
  std::uint64_t threads = 1;
  // In MiB; 0 allowed.
  std::uint64_t spooling_buffers_size = 0;

  friend bool operator==(const GlobalOptions&, const GlobalOptions&) = default;
};

// One per-file entry of the options file: a path pattern and its options.
struct FileOptionsEntry {
  std::string pattern;
  FileOptions options;

  friend bool operator==(const FileOptionsEntry&, const FileOptionsEntry&) = default;
};

struct PressleOptions {
  std::filesystem::path pack_directory;
  GlobalOptions global_options;
  // In the options file's order, which is the order the driver tries them.
  std::vector<FileOptionsEntry> file_options;

  friend bool operator==(const PressleOptions&, const PressleOptions&) = default;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_OPTIONS_GLOBAL_OPTIONS_H_

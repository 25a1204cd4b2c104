#include "src/driver/pack_meta.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "src/json/json_reader.h"
#include "src/json/json_value.h"
#include "src/util/file_io.h"

namespace marrowkit {
namespace {

// A size hint only reserves this much up front.
constexpr std::uint64_t kMaximumReservation = std::uint64_t{1} << 20;

// Accepts numbers from -2147483648 to 2147483647, so 2147483648 is refused. The signed branch
// tests only the lower bound and relies on the reader to store non-negative integers as unsigned.
// A value held as another type, such as a string, gives nothing.
std::optional<std::int32_t> java_integer(const JsonValue& value) {
  if (const auto* unsigned_value = value.get_if<std::uint64_t>()) {
    if (*unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return static_cast<std::int32_t>(*unsigned_value);
    }
  } else if (const auto* signed_value = value.get_if<std::int64_t>()) {
    if (*signed_value >= std::numeric_limits<std::int32_t>::min()) return static_cast<std::int32_t>(*signed_value);
  }
  return std::nullopt;
}

// Only the outer type is tested, not what an array or object holds. Numbers, booleans and null are
// refused.
bool is_text_component(const JsonValue& value) {
  return value.is<std::string>() || value.is<JsonArray>() || value.is<JsonObject>();
}

std::expected<std::vector<std::uint8_t>, IoError> read_whole(OpenedFile& file) {
  std::vector<std::uint8_t> content;
  // The hint is capped, not trusted as a length: a hint of 5 MiB reserves 1 MiB, and the vector
  // grows as the rest is read.
  content.reserve(static_cast<std::size_t>(std::min(file.size_hint, kMaximumReservation)));
  if (auto read = read_to_end(*file.reader, content); !read) return std::unexpected(std::move(read.error()));
  return content;
}

}  // namespace

// The order of the checks decides which error is reported. A pack object with neither
// "pack_format" nor "description" is reported for the missing "pack_format". Comments are accepted
// in the file under either of its names.
std::expected<std::int32_t, PackMetaError> check_pack_meta(std::span<const std::uint8_t> content) {
  auto document = read_json_text(content, JsonSyntax::kWithComments);
  if (!document) return std::unexpected(PackMetaError::json(document.error()));

  const auto* root = document->get_if<JsonObject>();
  if (root == nullptr) return std::unexpected(PackMetaError::syntax("The JSON value is not an object"));
  const JsonValue* pack_value = root->find("pack");
  if (pack_value == nullptr) return std::unexpected(PackMetaError::syntax("Missing \"pack\" key in root object"));
  const auto* pack = pack_value->get_if<JsonObject>();
  if (pack == nullptr) return std::unexpected(PackMetaError::syntax("The \"pack\" key value is not a JSON object"));
  const JsonValue* format_value = pack->find("pack_format");
  if (format_value == nullptr) {
    return std::unexpected(PackMetaError::syntax("Missing \"pack_format\" key in pack metadata object"));
  }
  const std::optional<std::int32_t> pack_format = java_integer(*format_value);
  if (!pack_format) return std::unexpected(PackMetaError::syntax("\"pack_format\" version is not a Java integer"));
  const JsonValue* description = pack->find("description");
  if (description == nullptr) {
    return std::unexpected(PackMetaError::syntax("Missing \"description\" key in pack metadata object"));
  }
  if (!is_text_component(*description)) {
    return std::unexpected(PackMetaError::syntax("The \"description\" key value is not a text component"));
  }
  return *pack_format;
}

// The limits overlap, so older formats collect more quirks. Format 3 gets all five, format 4 loses
// the two texture checks below 4, formats 5 and 6 keep only the eye layer and ZIP parsing quirks,
// and 7 and above only the eye layer one.
MinecraftQuirkSet detected_quirks(std::int32_t pack_format) {
  MinecraftQuirkSet quirks;
  quirks.insert(MinecraftQuirk::kBadEntityEyeLayerTextureTransparencyBlending);
  if (pack_format <= 6) quirks.insert(MinecraftQuirk::kJava8ZipParsing);
  if (pack_format <= 4) quirks.insert(MinecraftQuirk::kOggObfuscationIncompatibility);
  if (pack_format < 4) {
    quirks.insert(MinecraftQuirk::kGrayscaleImagesGammaMiscorrection);
    quirks.insert(MinecraftQuirk::kRestrictiveBannerLayerTextureFormatCheck);
  }
  return quirks;
}

// Starts from every type and removes those that do not fit the format. Format 3 loses only the
// translation segments, formats 4 to 6 lose the legacy language files as well, and from 7 on the
// segments stay while both legacy types go.
AssetTypeMask detected_asset_type_mask(std::int32_t pack_format) {
  AssetTypeMask mask = AssetTypeMask::full();
  if (pack_format < 7) mask.remove(AssetType::kTranslationUnitSegment);
  if (pack_format >= 4) mask.remove(AssetType::kLegacyLanguageFile);
  if (pack_format >= 7) mask.remove(AssetType::kLegacyTextCredits);
  return mask;
}

std::expected<void, PackMetaError> read_pack_meta(const OsFilesystem& filesystem,
                                                  const std::filesystem::path& pack_directory,
                                                  MinecraftQuirkSet& quirks, bool automatic_quirks_detection,
                                                  StatusSender* status_sender,
                                                  bool automatic_asset_types_mask_detection,
                                                  AssetTypeMask& asset_type_mask) {
  // Why pack.mcmetac could not be opened is never reported.
  auto file = filesystem.open_in_pack(pack_directory, "pack.mcmetac");
  if (!file) file = filesystem.open_in_pack(pack_directory, "pack.mcmeta");
  if (!file) return std::unexpected(PackMetaError::io(file.error()));
  auto content = read_whole(*file);
  if (!content) return std::unexpected(PackMetaError::io(content.error()));
  const auto pack_format = check_pack_meta(*content);
  if (!pack_format) return std::unexpected(pack_format.error());

  if (automatic_quirks_detection) {
    quirks = detected_quirks(*pack_format);
    if (status_sender != nullptr && !quirks.empty()) {
      std::string text = "Working around automatically detected Minecraft quirks: ";
      bool first = true;
      for (int bit = 0; bit < kMinecraftQuirkCount; ++bit) {
        const auto quirk = static_cast<MinecraftQuirk>(bit);
        if (!quirks.contains(quirk)) continue;
        if (!first) text += ", ";
        first = false;
        text += minecraft_quirk_name(quirk);
      }
      status_sender->send(Notice{std::move(text)});
    }
  }
  if (automatic_asset_types_mask_detection) asset_type_mask = detected_asset_type_mask(*pack_format);
  return {};
}

}  // namespace marrowkit

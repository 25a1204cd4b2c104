// The pack metadata step: before any pack file is processed, read the
// pack's "pack.mcmetac" (or, when that cannot be opened, "pack.mcmeta"),
// always through the comment stripper, check that it has the shape the game
// requires, and from its pack_format work out the game quirks to work
// around and the asset types the game version can use.
//
// The checks, in order, each with its sentence: the root is an object;
// it has "pack"; that is an object; it has "pack_format"; that is an integer
// (not 7.0 or 7e0) from -2147483648 to 2147483647; it has "description";
// that is a string, an array or an object.
#ifndef MARROWKIT_SRC_DRIVER_PACK_META_H_
#define MARROWKIT_SRC_DRIVER_PACK_META_H_

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "src/driver/status_notification.h"
#include "src/json/json_error.h"
#include "src/options/global_options.h"
#include "src/pack_file/asset_type.h"
#include "src/util/io_error.h"
#include "src/vfs/os_fs.h"

namespace marrowkit {

// The step's error; text() is its whole display form. The driver wraps it
// in the "Pack metadata file error: " processing error.
class PackMetaError {
 public:
  enum class Variant { kJson, kSyntax, kIo };

  // "JSON error: " + the reader's message.
  static PackMetaError json(const JsonError& error) {
    return {Variant::kJson, "JSON error: " + error.text()};
  }
  // "Syntax error: " + one of the fixed sentences.
  static PackMetaError syntax(std::string_view sentence) {
    return {Variant::kSyntax, "Syntax error: " + std::string(sentence)};
  }
  // "I/O error: " + the error's text.
  static PackMetaError io(const IoError& error) {
    return {Variant::kIo, "I/O error: " + error.text()};
  }

  Variant variant() const {
    return variant_;
  }
  const std::string& text() const {
    return text_;
  }

 private:
  PackMetaError(Variant variant, std::string text) : variant_(variant), text_(std::move(text)) {}
  Variant variant_;
  std::string text_;
};

// Reads and checks the metadata file of `pack_directory`. When
// `automatic_quirks_detection` is set, `quirks` becomes the detected set and,
// with a `status_sender`, one Notice names it; when
// `automatic_asset_types_mask_detection` is set, `asset_type_mask` becomes
// the detected mask (Custom included). On failure neither is changed.
std::expected<void, PackMetaError> read_pack_meta(const OsFilesystem& filesystem,
                                                  const std::filesystem::path& pack_directory,
                                                  MinecraftQuirkSet& quirks, bool automatic_quirks_detection,
                                                  StatusSender* status_sender,
                                                  bool automatic_asset_types_mask_detection,
                                                  AssetTypeMask& asset_type_mask);

// The checks on the file's bytes (a leading byte order mark left out,
// comments allowed); the pack_format on success.
std::expected<std::int32_t, PackMetaError> check_pack_meta(std::span<const std::uint8_t> content);

// What a pack_format asks for.
MinecraftQuirkSet detected_quirks(std::int32_t pack_format);
AssetTypeMask detected_asset_type_mask(std::int32_t pack_format);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_PACK_META_H_

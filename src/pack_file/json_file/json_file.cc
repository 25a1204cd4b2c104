/*
 * Turns one JSON asset into a single output chunk or a single error item. JsonFile only holds the
 * input until process() moves it into a JsonFileStream, which does the work. That stream receives
 * either the file's bytes in process() or an IoError in read_error(), and both report failure as a
 * PackFileError item.
 */
#include "src/pack_file/json_file/json_file.h"

#include <optional>
#include <utility>
#include <vector>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"
#include "src/pack_file/json_file/debloater.h"
#include "src/pack_file/whole_file_stream.h"

namespace marrowkit {
namespace {

bool accepts_any_root(AssetType type) {
  return type == AssetType::kGenericJson || type == AssetType::kGenericJsonWithComments;
}

class JsonFileStream final : public WholeFileStream {
 public:
  explicit JsonFileStream(PackFileInput<JsonFileOptions> input)
      : WholeFileStream(std::move(input.reader), input.size_hint),
        asset_type_(input.asset_type),
        options_(input.options) {}

 private:
  static PackFileItem error_item(const JsonFileError& error) {
    return PackFileError(PackFileError::Variant::kJsonFile, error.text());
  }

  PackFileItem read_error(IoError error) override {
    return error_item(JsonFileError::io(error));
  }

  PackFileItem process(std::vector<std::uint8_t> buffer) override {
    // The option can only widen what is accepted: when it is false, the asset type still decides.
    const bool comments = options_.always_allow_json_comments || asset_type_allows_comments(asset_type_);
    auto document = read_json_text(buffer, comments ? JsonSyntax::kWithComments : JsonSyntax::kStrict);
    if (!document) return error_item(JsonFileError::json(document.error()));
    // Tested before debloating and writing, so a root such as [1] gives only the error, while
    // kGenericJson writes it back.
    if (!accepts_any_root(asset_type_) && !document->is<JsonObject>()) {
      return error_item(JsonFileError::unexpected_value(kRootMustBeObject));
    }
    // Records that a list was applied, not that a member was removed: a model without bloat still
    // reports "Minified and debloated".
    bool debloated = false;
    if (options_.delete_bloat_keys) {
      if (const auto list = bloat_list_for(asset_type_)) {
        debloat_json_model(*document, *list);
        debloated = true;
      }
    }
    // The output takes the input's storage.
    buffer.clear();
    write_json(*document, options_.minify_json ? JsonStyle::kCompact : JsonStyle::kPretty, buffer);
    std::string status = options_.minify_json ? "Minified" : "Prettified";
    if (debloated) status += " and debloated";
    return PackFileChunk{std::move(status), SharedBytes(std::move(buffer))};
  }

  AssetType asset_type_;
  JsonFileOptions options_;
};

}  // namespace

JsonFile::JsonFile(PackFileInput<JsonFileOptions> input) : input_(std::move(input)) {
  check_kind_of_asset_type(input_.asset_type, PackFileKind::kJson, "JSON");
}

OptimizedPackFile JsonFile::process() && {
  // Copied out first because the braced initializers below run left to right, and the first one
  // moves input_ away.
  const AssetType asset_type = input_.asset_type;
  return OptimizedPackFile{
      std::make_unique<JsonFileStream>(std::move(input_)),
      asset_type_canonical_extension(asset_type),
      false,
  };
}

}  // namespace marrowkit

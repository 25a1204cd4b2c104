/*
 * Turns a JSON file into its optimized form when the stream is first asked for an item. process()
 * moves the input into a JsonFileStream, whose next() fills buffer_ from the reader and passes on
 * to decode() for parsing, the root check, debloating and writing. A step that fails returns its
 * error item at once, so no partial output goes with an error.
 */
#include "src/pack_file/json_file/json_file.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"
#include "src/pack_file/json_file/debloater.h"
#include "src/util/file_io.h"

namespace marrowkit {
namespace {

// A size hint only reserves this much up front; larger files grow the
// buffer as they are read.
constexpr std::uint64_t kMaximumReservation = std::uint64_t{64} << 20;

bool accepts_any_root(AssetType type) {
  return type == AssetType::kGenericJson || type == AssetType::kGenericJsonWithComments;
}

class JsonFileStream final : public PackFileStream {
 public:
  explicit JsonFileStream(PackFileInput<JsonFileOptions> input)
      : reader_(std::move(input.reader)), asset_type_(input.asset_type), options_(input.options) {
    // The minimum is taken in 64 bits before the cast, so a huge hint cannot wrap where size_t is
    // narrower.
    buffer_.reserve(static_cast<std::size_t>(std::min(input.size_hint, kMaximumReservation)));
  }

  std::optional<PackFileItem> next() override {
    if (done_) return std::nullopt;
    // Set before the read, so a read failure also ends the stream.
    done_ = true;
    if (auto read = read_to_end(*reader_, buffer_); !read) return error_item(JsonFileError::io(read.error()));
    return decode();
  }

 private:
  static PackFileItem error_item(const JsonFileError& error) {
    return PackFileError(PackFileError::Variant::kJsonFile, error.text());
  }

  PackFileItem decode() {
    const bool comments = options_.always_allow_json_comments || asset_type_allows_comments(asset_type_);
    auto document = read_json_text(buffer_, comments ? JsonSyntax::kWithComments : JsonSyntax::kStrict);
    if (!document) return error_item(JsonFileError::json(document.error()));
    if (!accepts_any_root(asset_type_) && !document->is<JsonObject>()) {
      return error_item(JsonFileError::unexpected_value(kRootMustBeObject));
    }
    bool debloated = false;
    if (options_.delete_bloat_keys) {
      if (const auto list = bloat_list_for(asset_type_)) {
        debloat_json_model(*document, *list);
        // Set whenever a list applies, even if it removed nothing: {"a":{}} as an OptiFine item
        // model still reports "debloated".
        debloated = true;
      }
    }
    // The output takes the input's storage.
    buffer_.clear();
    // The document must own its strings by now, since this overwrites the bytes it was parsed
    // from.
    write_json(*document, options_.minify_json ? JsonStyle::kCompact : JsonStyle::kPretty, buffer_);
    std::string status = options_.minify_json ? "Minified" : "Prettified";
    if (debloated) status += " and debloated";
    return PackFileChunk{std::move(status), SharedBytes(std::move(buffer_))};
  }

  std::unique_ptr<ByteReader> reader_;
  AssetType asset_type_;
  JsonFileOptions options_;
  std::vector<std::uint8_t> buffer_;
  bool done_ = false;
};

}  // namespace

JsonFile::JsonFile(PackFileInput<JsonFileOptions> input) : input_(std::move(input)) {
  check_kind_of_asset_type(input_.asset_type, PackFileKind::kJson, "JSON");
}

OptimizedPackFile JsonFile::process() && {
  // Copied first: the braces evaluate left to right, so input_ is already moved from when the
  // extension is looked up.
  const AssetType asset_type = input_.asset_type;
  return OptimizedPackFile{
      std::make_unique<JsonFileStream>(std::move(input_)),
      asset_type_canonical_extension(asset_type),
      false,
  };
}

}  // namespace marrowkit

// The contract of the pack-file kinds (JsonFile, PropertiesFile, ...,
// PassthroughFile). A kind is a class built from one PackFileInput record,
// whose process() returns an OptimizedPackFile without reading anything:
//
//   class JsonFile {
//    public:
//     explicit JsonFile(PackFileInput<JsonFileOptions> input);
//     OptimizedPackFile process() &&;
//   };
//
// The driver picks the kind from the asset type's row of the asset-type
// table (asset_type_kind) and builds it over the opened file; a file that
// cannot be opened never reaches a kind. The stream then yields zero or
// more chunks and ends, or yields chunks and one error item, after which
// the consumer calls next() no more. The first item's status is the file's
// status. All the work (decoding, optimizing) happens as the stream is
// polled, on the thread that polls it.
#ifndef MARROWKIT_SRC_PACK_FILE_PACK_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_PACK_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "src/pack_file/asset_type.h"
#include "src/util/byte_reader.h"
#include "src/util/io_error.h"
#include "src/util/shared_bytes.h"

namespace marrowkit {

// What a kind is built from: the opened file, its size on disk (a hint
// for the first read buffer, never a limit), the asset type the driver
// dispatched it under, and the kind's options record with its quirk fields
// already set.
template <typename Options>
struct PackFileInput {
  std::unique_ptr<ByteReader> reader;
  std::uint64_t size_hint = 0;
  AssetType asset_type = AssetType::kCustom;
  Options options{};
};

// One item of data; the file's output is the concatenation of the chunks'
// data in stream order.
struct PackFileChunk {
  std::string status;
  SharedBytes data;
};

// The error item of a stream: a kind's error or an I/O error. Its text is
// the wrapped error's text exactly; the debug form names the variant.
class PackFileError {
 public:
  enum class Variant {
    kAudioFile,
    kJsonFile,
    kPngFile,
    kPropertiesFile,
    kShaderFile,
    kLegacyLanguageFile,
    kCommandFunctionFile,
    kIoError,
  };

  PackFileError(Variant variant, std::string text) : variant_(variant), text_(std::move(text)) {}
  static PackFileError io(const IoError& error) {
    return {Variant::kIoError, error.text()};
  }

  Variant variant() const {
    return variant_;
  }
  const std::string& text() const {
    return text_;
  }
  // E.g. `JsonFile("...")`.
  std::string debug_text() const;

 private:
  Variant variant_;
  std::string text_;
};

std::string_view pack_file_error_variant_name(PackFileError::Variant variant);

using PackFileItem = std::variant<PackFileChunk, PackFileError>;

// A pull-based stream of a kind's output. Nothing is read before the first
// next(). Owned by one consumer at a time; may move between threads.
class PackFileStream {
 public:
  virtual ~PackFileStream() = default;
  // The next item, or nullopt at the end of the stream.
  virtual std::optional<PackFileItem> next() = 0;
};

struct OptimizedPackFile {
  std::unique_ptr<PackFileStream> optimized_data;
  // Replaces the last extension of the entry name when present.
  std::optional<std::string_view> canonical_extension;
  // The data is already compressed (PNG and audio output, NBT structures).
  bool is_compressed = false;
};

// A kind's constructor check of the asset type it was built under: unless
// `kind` processes `type`, an internal error "The <kind_name> kind got a
// non-<kind_name> asset type: " and the type's name.
void check_kind_of_asset_type(AssetType type, PackFileKind kind, std::string_view kind_name);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PACK_FILE_H_

// The form every pack-file kind answers in. A kind (JsonFile, PngFile, ...,
// PassthroughFile) is built from an opened file and its settings; its
// process() returns an OptimizedPackFile without reading anything. The
// stream then yields zero or more chunks and ends, or yields chunks and one
// error item, after which the consumer calls next() no more. The first
// item's status is the file's status.
#ifndef MARROWKIT_SRC_PACK_FILE_PACK_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_PACK_FILE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "src/util/io_error.h"
#include "src/util/shared_bytes.h"

namespace marrowkit {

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
  static PackFileError io(const IoError& error) { return {Variant::kIoError, error.text()}; }

  Variant variant() const { return variant_; }
  const std::string& text() const { return text_; }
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

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PACK_FILE_H_

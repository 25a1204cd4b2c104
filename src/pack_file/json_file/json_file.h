// JsonFile: the pack-file kind of the sixteen JSON asset types
// (MinecraftMetadata to GenericJsonWithComments). It reads the whole file,
// parses it (through the comment stripper when comments are allowed), checks
// that the root is an object unless the type is GenericJson(WithComments),
// removes the bloat members of model files and writes the document back,
// compact or pretty, as one chunk. Nothing is read before the stream's first
// next(); the stream then yields the one chunk or one error, and ends.
#ifndef MARROWKIT_SRC_PACK_FILE_JSON_FILE_JSON_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_JSON_FILE_JSON_FILE_H_

#include <string>
#include <string_view>

#include "src/json/json_error.h"
#include "src/options/file_options.h"
#include "src/pack_file/asset_type.h"
#include "src/pack_file/pack_file.h"
#include "src/util/io_error.h"

namespace marrowkit {

// The JSON kind's error; text() is its whole display form.
class JsonFileError {
 public:
  enum class Variant { kJson, kUnexpectedValue, kIo };

  // "JSON error: " + the reader's message.
  static JsonFileError json(const JsonError& error) {
    return {Variant::kJson, "JSON error: " + error.text()};
  }
  // "Unexpected JSON value: " + `fixed_text`.
  static JsonFileError unexpected_value(std::string_view fixed_text) {
    return {Variant::kUnexpectedValue, "Unexpected JSON value: " + std::string(fixed_text)};
  }
  // "I/O error: " + the error's text.
  static JsonFileError io(const IoError& error) {
    return {Variant::kIo, "I/O error: " + error.text()};
  }

  Variant variant() const {
    return variant_;
  }
  const std::string& text() const {
    return text_;
  }

 private:
  JsonFileError(Variant variant, std::string text) : variant_(variant), text_(std::move(text)) {}
  Variant variant_;
  std::string text_;
};

inline constexpr std::string_view kRootMustBeObject = "The root JSON element must be an object";

class JsonFile {
 public:
  // The asset type is one of the JSON kind's.
  explicit JsonFile(PackFileInput<JsonFileOptions> input);

  // The stream over the file, with the asset type's canonical extension and
  // is_compressed false. Reads nothing.
  OptimizedPackFile process() &&;

 private:
  PackFileInput<JsonFileOptions> input_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_JSON_FILE_JSON_FILE_H_

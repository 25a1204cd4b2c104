/*
 * Feeds one texture through process_png_image and packs the outcome, good or bad, into a
 * PackFileItem. PngFile holds the input until process() moves it into a PngFileStream; the base
 * stream then supplies either the gathered bytes, to process, or a read failure, to read_error.
 * Both failure paths meet in error_item, which keeps the error's text and drops its type.
 */
#include "src/pack_file/png_file/png_file.h"

#include <string>
#include <utility>
#include <vector>

#include "src/pack_file/png_file/image_processor.h"
#include "src/pack_file/png_file/png_file_error.h"
#include "src/pack_file/whole_file_stream.h"

namespace marrowkit {
namespace {

class PngFileStream final : public WholeFileStream {
 public:
  explicit PngFileStream(PackFileInput<PngFileOptions> input)
      : WholeFileStream(std::move(input.reader), input.size_hint),
        asset_type_(input.asset_type),
        options_(std::move(input.options)) {}

 private:
  PackFileItem process(std::vector<std::uint8_t> content) override {
    auto processed = process_png_image(std::move(content), asset_type_, options_);
    if (!processed) return error_item(PngFileError::OptimizationError{std::move(processed.error())});
    return PackFileChunk{std::move(processed->status), SharedBytes(std::move(processed->data))};
  }

  PackFileItem read_error(IoError error) override {
    return error_item(PngFileError::Io{std::move(error)});
  }

  static PackFileItem error_item(const PngFileError& error) {
    return PackFileError(PackFileError::Variant::kPngFile, error.text());
  }

  AssetType asset_type_;
  PngFileOptions options_;
};

}  // namespace

PngFile::PngFile(PackFileInput<PngFileOptions> input) : input_(std::move(input)) {
  // Reads the member, since the parameter has already been moved from.
  check_kind_of_asset_type(input_.asset_type, PackFileKind::kPng, "PNG");
}

OptimizedPackFile PngFile::process() && {
  return {std::make_unique<PngFileStream>(std::move(input_)), std::nullopt, true};
}

}  // namespace marrowkit

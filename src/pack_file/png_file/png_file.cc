/*
 * Turns one texture input into a stream of a single item. PngFile checks the asset type when it is
 * built and later moves its input into the stream, where the first call of next() does all the
 * work: it reads, processes and wraps the result or the error. Later calls report the end.
 */
#include "src/pack_file/png_file/png_file.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "src/pack_file/png_file/image_processor.h"
#include "src/pack_file/png_file/png_file_error.h"
#include "src/util/file_io.h"

namespace marrowkit {
namespace {

// A correct size hint never makes the buffer grow; a wrong one must not
// reserve absurd amounts up front.
constexpr std::uint64_t kMaximumReservation = std::uint64_t{1} << 30;

class PngFileStream final : public PackFileStream {
 public:
  explicit PngFileStream(PackFileInput<PngFileOptions> input) : input_(std::move(input)) {}

  std::optional<PackFileItem> next() override {
    if (done_) return std::nullopt;
    // Set before any work, so that an error also ends the stream.
    done_ = true;
    std::vector<std::uint8_t> content;
    content.reserve(static_cast<std::size_t>(std::min(input_.size_hint, kMaximumReservation)));
    if (auto read = read_to_end(*input_.reader, content); !read) {
      return error_item(PngFileError::Io{std::move(read.error())});
    }
    // Drops the reader before the long processing step instead of holding it throughout.
    input_.reader.reset();

    auto processed = process_png_image(std::move(content), input_.asset_type, input_.options);
    if (!processed) return error_item(PngFileError::OptimizationError{std::move(processed.error())});
    return PackFileChunk{std::move(processed->status), SharedBytes(std::move(processed->data))};
  }

 private:
  static PackFileItem error_item(const PngFileError& error) {
    return PackFileError(PackFileError::Variant::kPngFile, error.text());
  }

  PackFileInput<PngFileOptions> input_;
  bool done_ = false;
};

}  // namespace

PngFile::PngFile(PackFileInput<PngFileOptions> input) : input_(std::move(input)) {
  check_kind_of_asset_type(input_.asset_type, PackFileKind::kPng, "PNG");
}

// Moves the input out, so a PngFile can be processed only once.
OptimizedPackFile PngFile::process() && {
  return {std::make_unique<PngFileStream>(std::move(input_)), std::nullopt, true};
}

}  // namespace marrowkit

/*
 * Picks a status and a compression flag from the asset type, then copies the file's bytes
 * unchanged into chunks as the consumer pulls. The constructor settles both values, process()
 * hands the reader and the status to the stream, and next() runs a small state machine over three
 * flags that alternates between filling the buffer and handing it out.
 */
#include "src/pack_file/passthrough_file.h"

#include <span>
#include <utility>

#include "src/util/help_link.h"
#include "src/util/internal_error.h"

namespace marrowkit {

namespace {

struct Settings {
  std::string status;
  bool is_compressed;
};

Settings settings_for(AssetType type) {
  switch (type) {
    case AssetType::kTrueTypeFont:
      return {"Copied, but might be optimized manually. More information: " + help_link("Optimizing-TTF-fonts"), false};
    case AssetType::kFontCharacterSizes:
    case AssetType::kText:
    case AssetType::kLegacyTextCredits:
      return {"Copied", false};
    case AssetType::kNbtStructure:
      return {"Copied", true};
    case AssetType::kCustom:
      return {"Copied (custom asset)", false};
    default:
      internal_error("Passing through unexpected asset type: " + std::string(asset_type_name(type)));
  }
}

}  // namespace

PassthroughFile::PassthroughFile(PackFileInput<PassthroughFileOptions> input) : reader_(std::move(input.reader)) {
  Settings settings = settings_for(input.asset_type);
  status_ = std::move(settings.status);
  is_compressed_ = settings.is_compressed;
}

// Moves the reader and the status out, so it works once per object.
OptimizedPackFile PassthroughFile::process() && {
  OptimizedPackFile result;
  result.optimized_data = std::make_unique<PassthroughFileStream>(std::move(reader_), std::move(status_));
  result.is_compressed = is_compressed_;
  return result;
}

PassthroughFileStream::PassthroughFileStream(std::unique_ptr<ByteReader> reader, std::string status)
    : reader_(std::move(reader)), status_(std::move(status)) {
  buffer_.reserve(PassthroughFile::kReadSize);
}

// readable_ says that a read's result awaits handing out. If one read delivers a 5-byte file
// whole, the first call reads and returns the chunk; the second finds the buffer empty, reads 0
// bytes, sets end_of_input_ and ends.
std::optional<PackFileItem> PassthroughFileStream::next() {
  for (;;) {
    // The call after an error ends the stream without touching the reader.
    if (errored_) {
      errored_ = false;
      readable_ = false;
      return std::nullopt;
    }
    if (readable_) {
      if (!buffer_.empty()) {
        // The buffer itself becomes the chunk's data; the next read gets a
        // new one.
        PackFileChunk chunk{status_, SharedBytes(std::exchange(buffer_, {}))};
        return chunk;
      }
      readable_ = false;
      if (end_of_input_) return std::nullopt;
    }

    if (buffer_.size() == buffer_.capacity()) buffer_.reserve(buffer_.size() + PassthroughFile::kReadSize);
    const std::size_t filled = buffer_.size();
    // read() fills a span, so the vector needs its full length first; afterwards it is cut back to
    // the bytes received, on failure too.
    buffer_.resize(buffer_.capacity());
    auto got = reader_->read(std::span(buffer_).subspan(filled));
    if (!got) {
      buffer_.resize(filled);
      errored_ = true;
      return PackFileError::io(got.error());
    }
    buffer_.resize(filled + *got);
    if (*got == 0) {
      if (end_of_input_) return std::nullopt;
      end_of_input_ = true;
    } else {
      end_of_input_ = false;
    }
    readable_ = true;
  }
}

}  // namespace marrowkit

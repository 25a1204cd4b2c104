/*
 * Connects a byte reader to the properties parser and writer behind a stream. Constructing the
 * stream only stores its inputs; the first next() call reads, parses and builds the result, and
 * later calls return nothing. Both modes parse to the end before they yield a chunk, so a
 * malformed escape in the last line still turns the whole file into an error.
 */
#include "src/pack_file/properties_file/properties_file.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "src/pack_file/line_reader/byte_order_mark.h"
#include "src/pack_file/properties_file/java_properties_reader.h"
#include "src/pack_file/properties_file/java_properties_writer.h"
#include "src/pack_file/properties_file/properties_file_error.h"
#include "src/util/file_io.h"

namespace marrowkit {
namespace {

// A correct size hint never makes the buffer grow (see read_to_end); a
// wrong hint must not reserve absurd amounts up front.
constexpr std::uint64_t kMaxReservation = std::uint64_t{1} << 30;

class PropertiesFileStream : public PackFileStream {
 public:
  PropertiesFileStream(std::unique_ptr<ByteReader> reader, std::uint64_t size_hint, bool minify)
      : reader_(std::move(reader)), size_hint_(size_hint), minify_(minify) {}

  std::optional<PackFileItem> next() override {
    if (done_) return std::nullopt;
    // Set before any work, so the stream also ends after an error.
    done_ = true;
    std::vector<std::uint8_t> input;
    input.reserve(static_cast<std::size_t>(std::min(size_hint_, kMaxReservation)));
    if (auto read = read_to_end(*reader_, input); !read) {
      return error(PropertiesFileError::Io{std::move(read.error())});
    }
    // The source is released before parsing starts; from here on only the buffer is needed.
    reader_.reset();

    const auto* text = reinterpret_cast<const char*>(input.data());
    if (std::string_view(text, input.size()).starts_with(kUtf8ByteOrderMark)) {
      input.erase(input.begin(), input.begin() + kUtf8ByteOrderMark.size());
    }
    JavaPropertiesReader properties(input);
    if (!minify_) {
      // The pairs are dropped; the loop runs only to meet a possible error. The parser views
      // input, so input may be moved out only after the last next().
      while (auto pair = properties.next()) {
        if (!*pair) return error(PropertiesFileError::InvalidProperties{std::move(pair->error())});
      }
      return PackFileChunk{"Validated and copied", SharedBytes(std::move(input))};
    }
    std::vector<std::uint8_t> output;
    // A starting capacity, not a bound: the one byte "a" becomes the three bytes "a=" and LF.
    output.reserve(input.size());
    while (auto pair = properties.next()) {
      if (!*pair) return error(PropertiesFileError::InvalidProperties{std::move(pair->error())});
      append_properties_pair((*pair)->key, (*pair)->value, output);
    }
    return PackFileChunk{"Minified", SharedBytes(std::move(output))};
  }

 private:
  static PackFileError error(PropertiesFileError error) {
    return {PackFileError::Variant::kPropertiesFile, error.text()};
  }

  std::unique_ptr<ByteReader> reader_;
  std::uint64_t size_hint_;
  bool minify_;
  bool done_ = false;
};

}  // namespace

OptimizedPackFile PropertiesFile::process() && {
  return {std::make_unique<PropertiesFileStream>(std::move(input_.reader), input_.size_hint,
                                                 input_.options.minify_properties),
          std::nullopt, false};
}

}  // namespace marrowkit

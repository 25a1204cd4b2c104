/*
 * Checks a whole properties file and yields it either rewritten or copied. PropertiesFile::process
 * hands the input to a stream whose process method gets all the bytes at once, parses them, and
 * returns one chunk. A parse or read failure becomes a PackFileError through the same helper.
 */
#include "src/pack_file/properties_file/properties_file.h"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "src/pack_file/line_reader/byte_order_mark.h"
#include "src/pack_file/properties_file/java_properties_reader.h"
#include "src/pack_file/properties_file/java_properties_writer.h"
#include "src/pack_file/properties_file/properties_file_error.h"
#include "src/pack_file/whole_file_stream.h"

namespace marrowkit {
namespace {

class PropertiesFileStream final : public WholeFileStream {
 public:
  PropertiesFileStream(std::unique_ptr<ByteReader> reader, std::uint64_t size_hint, bool minify)
      : WholeFileStream(std::move(reader), size_hint), minify_(minify) {}

 private:
  PackFileItem read_error(IoError failure) override {
    return error(PropertiesFileError::Io{std::move(failure)});
  }

  PackFileItem process(std::vector<std::uint8_t> input) override {
    const auto* text = reinterpret_cast<const char*>(input.data());
    if (std::string_view(text, input.size()).starts_with(kUtf8ByteOrderMark)) {
      // Left in, the mark's three bytes would decode as windows-1252 characters at the start of
      // the first line.
      input.erase(input.begin(), input.begin() + kUtf8ByteOrderMark.size());
    }
    JavaPropertiesReader properties(input);
    if (!minify_) {
      // The pairs are dropped, but the loop must reach the end, as an error may sit in the last
      // line. The reader views input, so input is moved out only afterwards.
      while (auto pair = properties.next()) {
        if (!*pair) return error(PropertiesFileError::InvalidProperties{std::move(pair->error())});
      }
      return PackFileChunk{"Validated and copied", SharedBytes(std::move(input))};
    }
    std::vector<std::uint8_t> output;
    output.reserve(input.size());
    while (auto pair = properties.next()) {
      // Pairs already written are discarded with output, so no partial file is returned.
      if (!*pair) return error(PropertiesFileError::InvalidProperties{std::move(pair->error())});
      append_properties_pair((*pair)->key, (*pair)->value, output);
    }
    return PackFileChunk{"Minified", SharedBytes(std::move(output))};
  }

  static PackFileError error(PropertiesFileError error) {
    return {PackFileError::Variant::kPropertiesFile, error.text()};
  }

  bool minify_;
};

}  // namespace

// Moves the reader out of input_, so it can be called only once per object.
OptimizedPackFile PropertiesFile::process() && {
  return {std::make_unique<PropertiesFileStream>(std::move(input_.reader), input_.size_hint,
                                                 input_.options.minify_properties),
          std::nullopt, false};
}

}  // namespace marrowkit

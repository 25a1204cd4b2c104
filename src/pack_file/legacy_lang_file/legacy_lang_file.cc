/*
 * Checks a translation file line by line and hands out the lines to keep as chunks. process()
 * moves the byte reader into a stream, and reading starts with the first call of next(). Each call
 * pulls numbered lines until one gives a chunk or an error. The set of keys seen lasts as long as
 * the stream, so a repeat is found however far apart the two entries are.
 */
#include "src/pack_file/legacy_lang_file/legacy_lang_file.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "src/pack_file/legacy_lang_file/java_format_specifiers.h"
#include "src/pack_file/legacy_lang_file/legacy_lang_file_error.h"
#include "src/pack_file/line_reader/kept_line.h"
#include "src/pack_file/line_reader/line_number.h"
#include "src/pack_file/line_reader/numbered_line_reader.h"
#include "src/pack_file/line_reader/white_space.h"

namespace marrowkit {
namespace {

class LegacyLanguageFileStream : public PackFileStream {
 public:
  LegacyLanguageFileStream(std::unique_ptr<ByteReader> reader, const LegacyLanguageFileOptions& options)
      : lines_(std::move(reader), LegacyLanguageFile::kMaxLineLength),
        minify_(options.minify_legacy_language),
        strip_bom_(options.strip_legacy_language_bom),
        kept_status_(minify_ ? "Minified" : "Validated and copied") {}

  std::optional<PackFileItem> next() override {
    for (;;) {
      auto item = lines_.next();
      if (!item) return std::nullopt;
      if (!*item) return error(LegacyLanguageFileError::TextLineRead{std::move(item->error())});

      TextLine& read = (*item)->line;
      const LineNumber line = (*item)->number;
      // The mark comes off before the line is examined, so a "#" or a key right after it is
      // recognised. Without stripping, its bytes count as the start of the line.
      const std::size_t skip = strip_bom_ ? (*item)->byte_order_mark : 0;
      const std::string_view text = read.text().substr(skip);
      if (text.starts_with('#')) {
        if (minify_) continue;
        return PackFileChunk{"Validated and copied", kept_line(std::move(read), skip)};
      }
      const std::size_t separator = text.find('=');
      if (separator == std::string_view::npos) {
        // Trimming only decides whether the line is blank; a kept blank line goes out with its
        // white space.
        if (!trim_white_space(text).empty()) return error(LegacyLanguageFileError::MissingSeparator{line});
        if (minify_) continue;
        return PackFileChunk{"Validated and copied", kept_line(std::move(read), skip)};
      }
      // The key counts as seen even when its value turns out to be invalid.
      const std::string_view key = text.substr(0, separator);
      // The set owns a copy of the key, because the view points into line bytes that are moved out
      // below. Keys are compared untrimmed: "k " and "k" are two keys.
      if (!keys_.emplace(key).second) {
        return error(LegacyLanguageFileError::DuplicateKey{std::string(key), line});
      }
      // A "%" in the key is not looked at.
      if (!has_only_valid_format_specifiers(text.substr(separator + 1))) {
        return error(LegacyLanguageFileError::InvalidFormatString{line});
      }
      return PackFileChunk{kept_status_, kept_line(std::move(read), skip)};
    }
  }

 private:
  static PackFileError error(LegacyLanguageFileError error) {
    return {PackFileError::Variant::kLegacyLanguageFile, error.text()};
  }

  NumberedLineReader lines_;
  bool minify_;
  bool strip_bom_;
  std::string kept_status_;
  std::unordered_set<std::string> keys_;
};

}  // namespace

OptimizedPackFile LegacyLanguageFile::process() && {
  return {std::make_unique<LegacyLanguageFileStream>(std::move(input_.reader), input_.options), std::nullopt, false};
}

}  // namespace marrowkit

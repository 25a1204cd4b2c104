/*
 * Checks a command file line by line and turns its lines into chunks or error items on demand.
 * Each next() call pulls numbered lines until one has a result to return, so lines dropped by
 * minifying never surface as items. A rejected command does not stop the stream: the next call
 * carries on with the line after it.
 */
#include "src/pack_file/command_function_file/command_function_file.h"

#include <string_view>
#include <utility>

#include "src/pack_file/command_function_file/command_function_file_error.h"
#include "src/pack_file/line_reader/kept_line.h"
#include "src/pack_file/line_reader/line_number.h"
#include "src/pack_file/line_reader/numbered_line_reader.h"
#include "src/pack_file/line_reader/white_space.h"

namespace marrowkit {
namespace {

class CommandFunctionFileStream : public PackFileStream {
 public:
  CommandFunctionFileStream(std::unique_ptr<ByteReader> reader, bool minify)
      : lines_(std::move(reader), CommandFunctionFile::kMaxLineLength), minify_(minify) {}

  std::optional<PackFileItem> next() override {
    for (;;) {
      auto item = lines_.next();
      if (!item) return std::nullopt;
      if (!*item) return error(CommandFunctionFileError::TextLineRead{std::move(item->error())});

      TextLine& read = (*item)->line;
      const LineNumber line = (*item)->number;
      const std::size_t skip = (*item)->byte_order_mark;
      // Skipping the byte order mark first lets a # or / right after it count as the line's first
      // character.
      const std::string_view trimmed = trim_white_space(read.text().substr(skip));
      if (trimmed.empty() || trimmed.starts_with('#')) {
        if (minify_) continue;
        return PackFileChunk{"Copied", kept_line(std::move(read), skip)};
      }
      // Must come before the single-slash test, which a line such as //x would also pass.
      if (trimmed.starts_with("//")) return error(CommandFunctionFileError::DoubleSlashComment{line});
      if (trimmed.starts_with('/')) return error(CommandFunctionFileError::GratuitousLeadingSlash{line});
      if (minify_) return PackFileChunk{"Minified", kept_line_part(trimmed, read.is_last)};
      return PackFileChunk{"Copied", kept_line(std::move(read), skip)};
    }
  }

 private:
  static PackFileError error(CommandFunctionFileError error) {
    return {PackFileError::Variant::kCommandFunctionFile, error.text()};
  }

  NumberedLineReader lines_;
  bool minify_;
};

}  // namespace

OptimizedPackFile CommandFunctionFile::process() && {
  // Without a canonical extension the entry keeps its own name.
  return {std::make_unique<CommandFunctionFileStream>(std::move(input_.reader), input_.options.minify_command_function),
          std::nullopt, false};
}

}  // namespace marrowkit

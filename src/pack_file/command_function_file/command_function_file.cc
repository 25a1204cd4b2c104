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

// The line as the game trims it (every character up to U+0020 goes) ends in
// a backslash: the game joins the next line to it, whatever that holds.
bool ends_in_backslash(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= 0x20) line.remove_suffix(1);
  return line.ends_with('\\');
}

// `line` trimmed, except where that would leave a backslash at its end
// that the game does not see there (one before a no-break space, say): there
// the end keeps what the game keeps. `continues`: ends_in_backslash(line).
std::string_view minified(std::string_view line, bool continues) {
  const std::string_view trimmed = trim_white_space(line);
  if (continues || !trimmed.ends_with('\\')) return trimmed;
  std::string_view kept = line.substr(static_cast<std::size_t>(trimmed.data() - line.data()));
  while (!kept.empty() && static_cast<unsigned char>(kept.back()) <= 0x20) kept.remove_suffix(1);
  return kept;
}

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
      const std::string_view text = read.text().substr(skip);
      const std::string_view trimmed = trim_white_space(text);
      // This line goes on with the command of the line before; the next
      // one goes on with this one's.
      const bool continuation = continues_;
      continues_ = ends_in_backslash(text);
      if (!continuation) {
        if (trimmed.empty() || trimmed.starts_with('#')) {
          // A comment that continues must stay, or its continuation would
          // be a command of its own.
          if (!continues_) {
            if (minify_) continue;
            return PackFileChunk{"Copied", kept_line(std::move(read), skip)};
          }
        } else if (trimmed.starts_with("//")) {
          return error(CommandFunctionFileError::DoubleSlashComment{line});
        } else if (trimmed.starts_with('/')) {
          return error(CommandFunctionFileError::GratuitousLeadingSlash{line});
        }
      }
      if (!minify_) return PackFileChunk{"Copied", kept_line(std::move(read), skip)};
      const std::string_view kept = minified(text, continues_);
      // A blank last line stays a line even so: the command it ends would
      // otherwise continue past the end of the file.
      return PackFileChunk{"Minified", kept_line_part(kept, read.is_last && !kept.empty())};
    }
  }

 private:
  static PackFileError error(CommandFunctionFileError error) {
    return {PackFileError::Variant::kCommandFunctionFile, error.text()};
  }

  NumberedLineReader lines_;
  bool minify_;
  // The last line ended in a backslash.
  bool continues_ = false;
};

}  // namespace

OptimizedPackFile CommandFunctionFile::process() && {
  // Without a canonical extension the entry keeps its own name.
  return {std::make_unique<CommandFunctionFileStream>(std::move(input_.reader), input_.options.minify_command_function),
          std::nullopt, false};
}

}  // namespace marrowkit

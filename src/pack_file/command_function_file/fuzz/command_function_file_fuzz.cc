// The command-function kind on any file, minifying or not (the first byte's
// low bit); the rest is the file. Properties: those of every line-based
// kind (pack_file_fuzz_support.h), and a minified output holds no blank or
// comment line and no line with white space at either end, except where the
// game joins lines: a line after one ending in a backslash (the game trims
// every character up to U+0020 first) and a comment that ends in one stay,
// and a line that would end in a backslash only once trimmed keeps its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "src/pack_file/command_function_file/command_function_file.h"
#include "src/pack_file/fuzz/pack_file_fuzz_support.h"
#include "src/pack_file/line_reader/white_space.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  if (size == 0) return 0;
  const CommandFunctionFileOptions options{.minify_command_function = (data[0] & 1) != 0};
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  const fuzz::DrainedStream output =
      fuzz::check_line_kind(file, [&](std::unique_ptr<ByteReader> reader, std::uint64_t file_size) {
        return CommandFunctionFile({.reader = std::move(reader),
                                    .size_hint = file_size,
                                    .asset_type = AssetType::kCommandFunction,
                                    .options = options})
            .process()
            .optimized_data;
      });
  if (!options.minify_command_function || !output.errors.empty()) return 0;
  const auto ends_in_backslash = [](std::string_view line) {
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 0x20) line.remove_suffix(1);
    return line.ends_with('\\');
  };
  std::string_view rest = fuzz::as_text(output.data);
  bool continuation = false;
  while (!rest.empty()) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    const bool continues = ends_in_backslash(line);
    if (!continuation && !continues) {
      fuzz::check(!line.empty() && !line.starts_with('#'), "minifying drops blank and comment lines");
    }
    const std::string_view trimmed = trim_white_space(line);
    fuzz::check(trimmed == line || (!continues && trimmed.ends_with('\\')), "minifying trims lines");
    continuation = continues;
  }
  return 0;
}

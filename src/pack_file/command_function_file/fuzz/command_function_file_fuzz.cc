// The command-function kind on any file, minifying or not (the first byte's
// low bit); the rest is the file. Properties: those of every line-based
// kind (pack_file_fuzz_support.h), and a minified output holds no blank or
// comment line and no line with white space at either end.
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
  std::string_view rest = fuzz::as_text(output.data);
  while (!rest.empty()) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    fuzz::check(!line.empty() && !line.starts_with('#'), "minifying drops blank and comment lines");
    fuzz::check(trim_white_space(line) == line, "minifying trims commands");
  }
  return 0;
}

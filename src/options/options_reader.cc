#include "src/options/options_reader.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "src/options/file_options_reader.h"
#include "src/options/global_options_reader.h"
#include "src/options/option_messages.h"
#include "src/options/toml_document.h"
#include "src/options/value_readers.h"
#include "src/util/stack_thread.h"

namespace marrowkit {
namespace {

// toml++ builds, walks and frees nested tables recursively, one level of
// calls per level of nesting, and dotted keys and table headers may nest
// without limit: a.a.a...a = 1 with a hundred thousand segments would
// overflow an ordinary stack. Every level takes one '.', '[' or '{' of the
// text, so their count bounds the depth. Texts that might nest deeper than
// kLevelsReadInPlace are read on a thread with a stack sized for them
// (a level takes less than 400 bytes of stack in Release and sanitizer
// builds alike; the allowance leaves room for other toml++ builds).
constexpr std::size_t kLevelsReadInPlace = 1000;
constexpr std::size_t kStackBytesPerLevel = 2048;
constexpr std::size_t kStackBytesBase = std::size_t{1} << 20;

std::size_t nesting_bound(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return c == '.' || c == '[' || c == '{'; }));
}

// The first failure ends the reading, so failures take precedence in this
// order: TOML syntax; the value of `pack_directory`; its absence; the
// global options in document order; the per-file entries in document order.
std::expected<PressleOptions, OptionsError> read_options(std::string_view text, const SystemInfo& system_info) {
  std::expected<toml::table, OptionsError> document = parse_toml_document(text);
  if (!document) return std::unexpected(std::move(document.error()));

  std::optional<std::filesystem::path> pack_directory;
  std::vector<TomlEntry> set_aside;
  for (const TomlEntry& entry : ordered_entries(*document)) {
    if (entry.key != "pack_directory") {
      set_aside.push_back(entry);
      continue;
    }
    if (pack_directory) return option_failure(duplicate_field("pack_directory"));
    ReadResult<std::filesystem::path> path = read_path(*entry.value);
    if (!path) {
      return std::unexpected(OptionsError{.path = "pack_directory", .message = std::move(path.error().message)});
    }
    pack_directory = std::move(*path);
  }
  if (!pack_directory) return option_failure(missing_field("pack_directory"));

  ReadResult<GlobalOptions> global_options = deserialize_global_options(set_aside, system_info);
  if (!global_options) return std::unexpected(std::move(global_options.error()));

  ReadResult<std::vector<FileOptionsEntry>> file_options = deserialize_file_options_map(set_aside);
  if (!file_options) return std::unexpected(std::move(file_options.error()));

  return PressleOptions{
      .pack_directory = std::move(*pack_directory),
      .global_options = std::move(*global_options),
      .file_options = std::move(*file_options),
  };
}

}  // namespace

std::expected<PressleOptions, OptionsError> deserialize_pressle_options(std::string_view text,
                                                                        const SystemInfo& system_info) {
  const std::size_t levels = nesting_bound(text);
  if (levels <= kLevelsReadInPlace) return read_options(text, system_info);
  std::optional<std::expected<PressleOptions, OptionsError>> options;
  const bool ran = levels <= (std::numeric_limits<std::size_t>::max() - kStackBytesBase) / kStackBytesPerLevel &&
                   run_on_stack_of(kStackBytesBase + levels * kStackBytesPerLevel,
                                   [&] { options.emplace(read_options(text, system_info)); });
  if (!ran) return option_failure("The options text nests too deeply to be read");
  return std::move(*options);
}

}  // namespace marrowkit

#include "src/options/options_reader.h"

#include <optional>
#include <utility>

#include "src/options/file_options_reader.h"
#include "src/options/global_options_reader.h"
#include "src/options/option_messages.h"
#include "src/options/toml_document.h"
#include "src/options/value_readers.h"

namespace marrowkit {

// The first failure ends the reading, so failures take precedence in this
// order: TOML syntax; the value of `pack_directory`; its absence; the
// global options in document order; the per-file entries in document order.
std::expected<PressleOptions, OptionsError> deserialize_pressle_options(std::string_view text,
                                                                        const SystemInfo& system_info) {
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

}  // namespace marrowkit

// Reading per-file options: every top-level entry that is neither
// `pack_directory` nor a global option is a path pattern whose value is one
// of the eight per-file option records, tried in the order of FileOptions;
// the first that reads is taken. When none does, the error lists every
// attempt and why it failed.
#ifndef MARROWKIT_SRC_OPTIONS_FILE_OPTIONS_READER_H_
#define MARROWKIT_SRC_OPTIONS_FILE_OPTIONS_READER_H_

#include <toml++/toml.h>

#include <span>
#include <vector>

#include "src/options/file_options.h"
#include "src/options/global_options.h"
#include "src/options/option_messages.h"
#include "src/options/toml_document.h"

namespace marrowkit {

// The patterns in the given order; the first value that fits no record
// ends the reading with its error.
ReadResult<std::vector<FileOptionsEntry>> deserialize_file_options_map(std::span<const TomlEntry> entries);

ReadResult<FileOptions> deserialize_file_options(const toml::node& value);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_OPTIONS_FILE_OPTIONS_READER_H_

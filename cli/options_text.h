// The options text of a run: the whole content of the options file, or of
// standard input when no file is named, which must be UTF-8 and at most
// kMaxOptionsTextBytes long (the path may name an endless device).
#ifndef MARROWKIT_CLI_OPTIONS_TEXT_H_
#define MARROWKIT_CLI_OPTIONS_TEXT_H_

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "src/util/io_error.h"
#include "src/vfs/file_walk.h"

namespace marrowkit::cli {

inline constexpr std::size_t kMaxOptionsTextBytes = std::size_t{64} << 20;

// A file path exactly as written on the command line, or nullopt for
// standard input.
using OptionsSource = std::optional<std::string>;

// The path, or "standard input (keyboard input or pipe)".
std::string options_source_display(const OptionsSource& source);

struct OptionsText {
  std::string text;
  // The file it was read from when that is a regular file (standard input
  // too may be one): the run must not write its output over it.
  std::optional<FileIdentity> file;
};

// Reads the whole text. Standard input is `stdin_fd`; a closed one reads as
// empty. Bytes that are not UTF-8 fail with "stream did not contain valid
// UTF-8"; more than kMaxOptionsTextBytes with "The options text exceeds the
// 64 MiB size limit", as soon as the limit is passed.
std::expected<OptionsText, IoError> read_options_text(const OptionsSource& source, int stdin_fd);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_OPTIONS_TEXT_H_

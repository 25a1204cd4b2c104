// The final line of a successful run: what was generated, how big it is,
// the pack-file counts and the elapsed time, as in
// "pack.zip generated, 1.000 MiB (10 pack files, 8 pack files stored, 2.005 s)".
#ifndef MARROWKIT_CLI_SUMMARY_H_
#define MARROWKIT_CLI_SUMMARY_H_

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/status_task.h"

namespace marrowkit::cli {

// The output path (lossily made UTF-8, control characters escaped),
// " generated, " and its size in MiB with three decimals; "Pack processed"
// when the file's metadata cannot be read.
std::string summary_output_part(const std::filesystem::path& output_file_path);

// The whole line; without counts both are shown as "unknown".
std::string summary_line(std::string_view output_part, const std::optional<PackFileCounts>& counts,
                         std::chrono::nanoseconds elapsed);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_SUMMARY_H_

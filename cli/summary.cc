/*
 * Formats the two parts of the closing line: one queries the file system for the output file, the
 * other only arranges the values it is given.
 */
#include "cli/summary.h"

#include <sys/stat.h>

#include <cstdio>

#include "src/util/utf8.h"

namespace marrowkit::cli {

std::string summary_output_part(const std::filesystem::path& output_file_path) {
  struct stat metadata;
  if (::stat(output_file_path.c_str(), &metadata) != 0) return "Pack processed";
  char size[64];
  // 1048576 bytes make one MiB, so a file of 1572864 bytes shows as 1.500.
  std::snprintf(size, sizeof size, "%.3f", static_cast<double>(metadata.st_size) / 1048576.0);
  return escape_control_characters(utf8_lossy(output_file_path.native())) + " generated, " + size + " MiB";
}

std::string summary_line(std::string_view output_part, const std::optional<PackFileCounts>& counts,
                         std::chrono::nanoseconds elapsed) {
  // A negative time would put a minus sign inside the padded digits, so it is shown as 0.000.
  if (elapsed < std::chrono::nanoseconds::zero()) elapsed = std::chrono::nanoseconds::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  // The remainder after the whole seconds, cut and not rounded: 2005.9 ms gives 2 and 5, printed
  // as 2.005.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed - seconds);
  char time[64];
  std::snprintf(time, sizeof time, "%lld.%03lld s)", static_cast<long long>(seconds.count()),
                static_cast<long long>(millis.count()));

  std::string line(output_part);
  line += " (";
  line += counts ? std::to_string(counts->pack_files) : "unknown";
  line += " pack files, ";
  line += counts ? std::to_string(counts->stored_pack_files) : "unknown";
  line += " pack files stored, ";
  line += time;
  return line;
}

}  // namespace marrowkit::cli

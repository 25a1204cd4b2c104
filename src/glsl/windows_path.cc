/*
 * Works on Windows paths purely as text, without touching the file system. windows_prefix_length
 * decides how much of a path names a drive, share or device, and the absolute test, the join and
 * the parent lookup build on that length, so a new prefix form belongs there.
 */
#include "src/glsl/windows_path.h"

namespace marrowkit::glsl {
namespace {

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The end of the path component that starts at `from`.
std::size_t component_end(std::string_view path, std::size_t from) {
  while (from < path.size() && !is_windows_separator(path[from])) ++from;
  return from;
}

// Verbatim and device prefixes: "\\?\" or "\\.\" and the component after.
bool is_verbatim_or_device(std::string_view path) {
  return path.size() >= 4 && path[0] == '\\' && path[1] == '\\' && (path[2] == '?' || path[2] == '.') &&
         path[3] == '\\';
}

// The third character must not be a separator, so "\\\x" has no prefix and counts as merely
// rooted.
bool is_network(std::string_view path) {
  return path.size() > 2 && is_windows_separator(path[0]) && is_windows_separator(path[1]) &&
         !is_windows_separator(path[2]) && !is_verbatim_or_device(path);
}

}  // namespace

std::size_t windows_prefix_length(std::string_view path) {
  if (is_verbatim_or_device(path)) {
    // "\\?\UNC\server\share", "\\?\C:" or "\\?\name"; "\\.\device".
    std::size_t end = 4;
    if (path[2] == '?' && path.substr(4).starts_with("UNC\\")) {
      // Index 8 is just past "\\?\UNC\", where the server name starts.
      end = component_end(path, 8);
      return end < path.size() ? component_end(path, end + 1) : end;
    }
    return component_end(path, end);
  }
  if (is_network(path)) {
    const std::size_t server_end = component_end(path, 2);
    // The share belongs to the prefix: "\\server\share\x" gives 14, the index of the separator
    // before "x".
    return server_end < path.size() ? component_end(path, server_end + 1) : server_end;
  }
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') return 2;
  return 0;
}

bool is_absolute_windows_path(std::string_view path) {
  if (is_verbatim_or_device(path) || is_network(path)) return true;
  const std::size_t prefix = windows_prefix_length(path);
  // "C:x" fails here because it depends on the drive's current directory, and "\x" fails because
  // it names no drive.
  return prefix > 0 && prefix < path.size() && is_windows_separator(path[prefix]);
}

std::string join_windows_path(std::string_view directory, std::string_view path) {
  if (windows_prefix_length(path) > 0) return std::string(path);
  if (!path.empty() && is_windows_separator(path[0])) {
    // A rooted path keeps only the directory's prefix: "C:\a" and "\x" give "C:\x".
    return std::string(directory.substr(0, windows_prefix_length(directory))) + std::string(path);
  }
  std::string joined(directory);
  // "C:" and "x" must give "C:x"; an added separator would turn a drive-relative path into an
  // absolute one.
  const bool bare_drive = directory.size() == 2 && windows_prefix_length(directory) == 2;
  if (!directory.empty() && !is_windows_separator(directory.back()) && !bare_drive) joined += kWindowsSeparator;
  joined += path;
  return joined;
}

// The result is a view into `path`, so it must not outlive those characters. A trailing separator
// counts: "C:\a\" gives "C:\a".
std::string_view windows_parent_directory(std::string_view path) {
  const std::size_t prefix = windows_prefix_length(path);
  std::size_t last = std::string_view::npos;
  // Starting after the prefix keeps the parent from cutting into a share or drive.
  for (std::size_t i = prefix; i < path.size(); ++i) {
    if (is_windows_separator(path[i])) last = i;
  }
  if (last == std::string_view::npos) return path.substr(0, prefix);
  // Keep a root separator: the parent of "\x" is "\".
  std::size_t end = last;
  while (end > prefix && is_windows_separator(path[end - 1])) --end;
  return end == prefix ? path.substr(0, prefix + 1) : path.substr(0, end);
}

}  // namespace marrowkit::glsl

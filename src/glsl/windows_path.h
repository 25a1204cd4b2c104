// Windows path rules, on every host: how a `#moj_import` target is joined
// to a directory. Both "\" and "/" separate; a prefix is a drive ("C:"), a
// network share ("\\server\share" or "//server/share"), or a verbatim or
// device path ("\\?\...", "\\.\...").
#ifndef MARROWKIT_SRC_GLSL_WINDOWS_PATH_H_
#define MARROWKIT_SRC_GLSL_WINDOWS_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace marrowkit::glsl {

inline constexpr char kWindowsSeparator = '\\';

inline bool is_windows_separator(char c) {
  return c == '\\' || c == '/';
}

// The length of the path's prefix, 0 when it has none.
std::size_t windows_prefix_length(std::string_view path);

// Absolute: a prefix followed by a separator (a verbatim or device prefix,
// or a network share, is absolute by itself).
bool is_absolute_windows_path(std::string_view path);

// `path` relative to `directory`:
// - a path with a prefix (absolute or not, as "C:x.glsl") replaces the
//   directory;
// - a path that begins with a separator keeps only the directory's prefix;
// - otherwise the two are joined with a backslash, unless the directory is
//   empty, ends in a separator or is a bare drive ("C:").
std::string join_windows_path(std::string_view directory, std::string_view path);

// The directory that holds `path`: everything before its last separator
// (the root itself when that is all there is), empty without one.
std::string_view windows_parent_directory(std::string_view path);

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_WINDOWS_PATH_H_

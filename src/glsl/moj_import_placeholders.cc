#include "src/glsl/moj_import_placeholders.h"

#include "src/glsl/concat.h"
#include "src/glsl/windows_path.h"
#include "src/util/internal_error.h"
#include "src/util/utf8.h"

namespace marrowkit::glsl {

std::expected<std::string, std::string> ImportPlaceholderFileSystem::canonicalize(std::string_view path) {
  return std::string(path);
}

bool ImportPlaceholderFileSystem::exists(std::string_view) {
  return true;
}

std::expected<std::string, std::string> ImportPlaceholderFileSystem::read(std::string_view canonical_path) {
  if (!is_valid_utf8(canonical_path)) internal_error("a #moj_import path is not valid UTF-8");
  imports_seen_ = true;
  std::string content(kMojImportPlaceholderPrefix);
  content += canonical_path;
  return content;
}

std::string restore_moj_import_line(std::string_view line) {
  const std::size_t start = line.find_first_not_of("\t\n\f\r ");
  // A line of nothing but blanks has no start, and substr() would throw on npos.
  const std::string_view rest = start == std::string_view::npos ? std::string_view() : line.substr(start);
  if (!rest.starts_with(kMojImportPlaceholderPrefix)) return std::string(line);
  const std::string_view path = rest.substr(kMojImportPlaceholderPrefix.size());
  // The marker, a backslash and "fog.glsl" give <fog.glsl>. The marker alone falls through to the
  // quoted form.
  if (path.starts_with(kRelativeMarker) && path.size() > kRelativeMarker.size() &&
      path[kRelativeMarker.size()] == kWindowsSeparator) {
    return concat("#moj_import <", path.substr(kRelativeMarker.size() + 1), ">");
  }
  return concat("#moj_import \"", path, "\"");
}

std::string restore_moj_imports(std::string_view printed) {
  std::string restored;
  restored.reserve(printed.size());
  while (true) {
    const std::size_t end = printed.find('\n');
    // Without a line feed `end` is npos and the piece is all that remains. After a final line feed
    // that piece is empty.
    restored += restore_moj_import_line(printed.substr(0, end));
    if (end == std::string_view::npos) return restored;
    restored += '\n';
    printed.remove_prefix(end + 1);
  }
}

}  // namespace marrowkit::glsl

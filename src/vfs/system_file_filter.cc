/*
 * Decides from a name and one type flag: the leading dot is tested first for either type, then
 * exact names and endings for regular files, or exact names for everything else.
 */
#include "src/vfs/system_file_filter.h"

#include <algorithm>
#include <array>
#include <span>

namespace marrowkit {
namespace {

constexpr std::array<std::string_view, 5> kSystemFileNames = {
    "Thumbs.db", "ehthumbs.db", "ehthumbs_vista.db", "Desktop.ini", "desktop.ini",
};
constexpr std::array<std::string_view, 4> kSystemFileEndings = {".lnk", ".orig", ".bak", ".tmp"};
constexpr std::array<std::string_view, 4> kSystemDirectoryNames = {
    "__MACOSX",
    "$RECYCLE.BIN",
    "Temporary Items",
    "Network Trash Folder",
};

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

bool is_system_or_hidden_file(std::string_view name, bool is_regular_file) {
  if (name.starts_with('.')) return true;
  // Endings are tested in this branch only, so a file "old.bak" is left out while a directory
  // "old.bak" is walked.
  if (is_regular_file) {
    return is_one_of(name, kSystemFileNames) ||
           std::ranges::any_of(kSystemFileEndings, [&](std::string_view ending) { return name.ends_with(ending); });
  }
  return is_one_of(name, kSystemDirectoryNames);
}

}  // namespace marrowkit

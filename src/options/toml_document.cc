#include "src/options/toml_document.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <tuple>

#include "src/util/utf8.h"

namespace marrowkit {
namespace {

constexpr std::size_t kMaximumExcerptBytes = 120;

// Line `line` (1-based) of `text`, trimmed, made printable and shortened,
// for showing next to an error position.
std::string line_excerpt(std::string_view text, std::size_t line) {
  for (std::size_t i = 1; i < line; ++i) {
    const std::size_t feed = text.find('\n');
    if (feed == std::string_view::npos) return {};
    text.remove_prefix(feed + 1);
  }
  text = text.substr(0, text.find('\n'));
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(" \t\r") - first + 1);

  bool shortened = false;
  if (text.size() > kMaximumExcerptBytes) {
    text = text.substr(0, kMaximumExcerptBytes);
    text = text.substr(0, valid_utf8_prefix(text));
    shortened = true;
  }
  std::string excerpt = utf8_lossy(text);
  std::ranges::replace(excerpt, '\t', ' ');
  excerpt = escape_control_characters(excerpt);
  if (shortened) excerpt += "...";
  return excerpt;
}

// toml++ echoes the key of a redefinition garbled when the key is quoted,
// which patterns always are ("cannot redefine existing table '"x/x/*.png"'").
// The echo is dropped; the excerpt of the line shows the key as written.
std::string without_echoed_key(std::string description) {
  static constexpr std::string_view kRedefinition = "cannot redefine existing ";
  const std::size_t at = description.find(kRedefinition);
  if (at == std::string::npos) return description;
  const std::size_t open = description.find(" '", at + kRedefinition.size());
  const std::size_t close = description.rfind('\'');
  if (open == std::string::npos || close <= open + 1) return description;
  description.erase(open, close + 1 - open);
  return description;
}

}  // namespace

std::expected<toml::table, OptionsError> parse_toml_document(std::string_view text) {
  // toml++ skips a leading byte order mark itself.
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& error) {
    // The description may quote the offending character.
    std::string message = escape_control_characters(without_echoed_key(std::string(error.description())));
    const toml::source_position& where = error.source().begin;
    if (where) {
      message += " (at line " + std::to_string(where.line) + ", column " + std::to_string(where.column);
      // toml++ counts positions after a byte order mark; so does the line shown.
      std::string_view shown = text;
      if (shown.starts_with("\xEF\xBB\xBF")) shown.remove_prefix(3);
      const std::string excerpt = line_excerpt(shown, where.line);
      if (!excerpt.empty()) message += ": `" + excerpt + "`";
      message += ")";
    }
    return std::unexpected(OptionsError{.path = {}, .message = std::move(message)});
  }
}

std::vector<TomlEntry> ordered_entries(const toml::table& table) {
  struct Positioned {
    toml::source_position position;
    TomlEntry entry;
  };
  std::vector<Positioned> positioned;
  positioned.reserve(table.size());
  for (const auto& [key, value] : table) {
    positioned.push_back({key.source().begin, TomlEntry{key.str(), &value}});
  }
  std::stable_sort(positioned.begin(), positioned.end(), [](const Positioned& a, const Positioned& b) {
    return std::tie(a.position.line, a.position.column) < std::tie(b.position.line, b.position.column);
  });
  std::vector<TomlEntry> entries;
  entries.reserve(positioned.size());
  for (const Positioned& p : positioned) entries.push_back(p.entry);
  return entries;
}

}  // namespace marrowkit

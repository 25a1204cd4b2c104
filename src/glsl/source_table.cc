/*
 * Turns byte offsets into 1-based lines and columns by scanning the registered text from its start
 * on each query, so the cost grows with the offset. A source has to be added before a query can
 * place an offset in it.
 */
#include "src/glsl/source_table.h"

#include <algorithm>
#include <utility>

namespace marrowkit::glsl {
namespace {

struct LineColumn {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};

LineColumn line_column(std::string_view text, std::uint32_t offset) {
  LineColumn at;
  // An offset past the end gives the position just after the last character.
  const std::size_t end = std::min<std::size_t>(offset, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++at.line;
      at.column = 1;
    } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++at.column;  // one per character: UTF-8 continuation bytes do not count
    }
  }
  return at;
}

}  // namespace

void SourceTable::add(std::uint32_t source, std::string path, std::string_view text) {
  entries_.push_back(Entry{source, std::move(path), text});
}

// The pointer goes into entries_, so a later add() may invalidate it. With duplicate numbers the
// first entry wins.
const SourceTable::Entry* SourceTable::find(std::uint32_t source) const {
  for (const Entry& entry : entries_) {
    if (entry.source == source) return &entry;
  }
  return nullptr;
}

SyntaxError SourceTable::error_at(std::uint32_t source, std::uint32_t offset, std::string message) const {
  SyntaxError error;
  error.message = std::move(message);
  error.source = source;
  error.offset = offset;
  // For an unknown source, the path and position keep their defaults.
  if (const Entry* entry = find(source)) {
    const LineColumn at = line_column(entry->text, offset);
    error.line = at.line;
    error.column = at.column;
    error.path = entry->path;
  }
  return error;
}

std::uint32_t SourceTable::line_of(std::uint32_t source, std::uint32_t offset) const {
  const Entry* entry = find(source);
  return entry == nullptr ? 1 : line_column(entry->text, offset).line;
}

}  // namespace marrowkit::glsl

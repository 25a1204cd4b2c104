// SourceTable: the texts that the positions of one parse refer to, so that
// an error at a (source, offset) pair can name its line and column. Internal
// to the GLSL library.
#ifndef MARROWKIT_SRC_GLSL_SOURCE_TABLE_H_
#define MARROWKIT_SRC_GLSL_SOURCE_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/glsl/syntax_error.h"

namespace marrowkit::glsl {

class SourceTable {
 public:
  // Registers `text` (which must outlive the table) under `source`; `path`
  // is empty for a source that is not a file.
  void add(std::uint32_t source, std::string path, std::string_view text);

  // The error `message` at `offset` of `source`. An unknown source gives
  // line 1, column 1.
  SyntaxError error_at(std::uint32_t source, std::uint32_t offset, std::string message) const;

  // The 1-based line of `offset` in `source`.
  std::uint32_t line_of(std::uint32_t source, std::uint32_t offset) const;

 private:
  struct Entry {
    std::uint32_t source;
    std::string path;
    std::string_view text;
  };
  const Entry* find(std::uint32_t source) const;

  std::vector<Entry> entries_;
};

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_SOURCE_TABLE_H_

// The options text as a TOML document. toml++ keeps each table's keys
// sorted; ordered_entries gives them back in document order (the position
// at which each key first appears), which option readers rely on: the
// per-file patterns are tried in that order, and of several faults in one
// table the first in the document is reported.
#ifndef MARROWKIT_SRC_OPTIONS_TOML_DOCUMENT_H_
#define MARROWKIT_SRC_OPTIONS_TOML_DOCUMENT_H_

#include <toml++/toml.h>

#include <expected>
#include <string_view>
#include <vector>

#include "src/options/options_reader.h"

namespace marrowkit {

// Parses UTF-8 TOML text; a leading byte order mark is skipped. A syntax
// error (a key defined twice included) becomes an OptionsError without a
// key path: toml++'s description, then the position and the offending
// line, as in "... (at line 2, column 5: `a = 2`)".
std::expected<toml::table, OptionsError> parse_toml_document(std::string_view text);

struct TomlEntry {
  std::string_view key;
  const toml::node* value;
};

// The entries of `table` in document order; they point into `table`.
std::vector<TomlEntry> ordered_entries(const toml::table& table);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_OPTIONS_TOML_DOCUMENT_H_

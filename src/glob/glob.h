// Glob: one parsed glob pattern and the regular expression it stands for.
//
// The pattern language, matched against a whole "/"-separated relative
// path, case-sensitively:
// - `?` matches one character and `*` any run of characters, never "/";
// - `**` as a whole path component matches any number of whole components,
//   none included ("a/**/b" matches "a/b" and "a/x/y/b", "**/b" matches
//   "b", "a/**" everything below a); any other `**` matches like `*`;
// - `{x,y,...}` matches any one of its comma-separated alternatives, which
//   may be empty; groups do not nest;
// - `[...]` matches one character of the class: single characters and
//   ranges such as `0-9`, negated by a leading `!` or `^`; a `]` first in
//   the class and a `-` first or last are literal, and inside a class
//   nothing is special otherwise;
// - `\` makes the next character literal.
// The regular expression is written for RE2 in UTF-8 mode with `.`
// matching a newline too, and is to be anchored at both ends.
#ifndef MARROWKIT_SRC_GLOB_GLOB_H_
#define MARROWKIT_SRC_GLOB_GLOB_H_

#include <expected>
#include <string>
#include <string_view>

#include "src/glob/glob_error.h"

namespace marrowkit {

class Glob {
 public:
  static std::expected<Glob, GlobError> parse(std::string_view pattern);

  const std::string& pattern() const {
    return pattern_;
  }
  const std::string& regex() const {
    return regex_;
  }

 private:
  Glob(std::string pattern, std::string regex) : pattern_(std::move(pattern)), regex_(std::move(regex)) {}

  std::string pattern_;
  std::string regex_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_GLOB_GLOB_H_

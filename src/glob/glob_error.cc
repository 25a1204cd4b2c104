/*
 * Builds the message of a glob parse failure. GlobError::parse() puts the quoted pattern in front
 * and takes the cause from reason(), so the finished error owns its whole text.
 */
#include "src/glob/glob_error.h"

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

std::string reason(GlobError::Kind kind, std::string_view first, std::string_view last) {
  switch (kind) {
    case GlobError::Kind::kUnclosedClass:
      return "unclosed character class; missing ']'";
    case GlobError::Kind::kInvalidRange:
      // The only case that reads `first` and `last`: for `[z-a]` they are `z` and `a`, giving
      // "invalid range; 'z' > 'a'".
      return "invalid range; '" + std::string(first) + "' > '" + std::string(last) + "'";
    case GlobError::Kind::kUnopenedAlternates:
      return "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)";
    case GlobError::Kind::kUnclosedAlternates:
      return "unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)";
    case GlobError::Kind::kNestedAlternates:
      return "nested alternate groups are not allowed";
    case GlobError::Kind::kDanglingEscape:
      return "dangling '\\'";
    // Leaves the switch for internal_error(), since an engine error is built by GlobError::regex()
    // with its own text.
    case GlobError::Kind::kRegex:
      break;
  }
  internal_error("A regular-expression error is no glob parse error");
}

}  // namespace

GlobError GlobError::parse(Kind kind, std::string_view pattern, std::string_view first, std::string_view last) {
  return GlobError(kind, "error parsing glob '" + std::string(pattern) + "': " + reason(kind, first, last));
}

}  // namespace marrowkit

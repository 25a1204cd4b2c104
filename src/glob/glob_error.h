// GlobError: why a glob pattern, or a set of them, cannot be compiled.
// A pattern's own error reads "error parsing glob '<pattern>': <reason>";
// an error of the regular-expression engine is that engine's text alone.
#ifndef MARROWKIT_SRC_GLOB_GLOB_ERROR_H_
#define MARROWKIT_SRC_GLOB_GLOB_ERROR_H_

#include <string>
#include <string_view>
#include <utility>

namespace marrowkit {

class GlobError {
 public:
  enum class Kind {
    kUnclosedClass,
    kInvalidRange,
    kUnopenedAlternates,
    kUnclosedAlternates,
    kNestedAlternates,
    kDanglingEscape,
    kRegex,
  };

  // A parse error of `pattern`; for kInvalidRange, `first` and `last` are
  // the range's ends as written.
  static GlobError parse(Kind kind, std::string_view pattern, std::string_view first = {}, std::string_view last = {});
  // An error of the regular-expression engine, with its text.
  static GlobError regex(std::string engine_text) {
    return GlobError(Kind::kRegex, std::move(engine_text));
  }

  Kind kind() const {
    return kind_;
  }
  const std::string& text() const {
    return text_;
  }

 private:
  GlobError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_GLOB_GLOB_ERROR_H_

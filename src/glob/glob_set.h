// GlobSet: globs compiled together, pattern i being the i-th glob given.
//
// All patterns are translated to regular expressions and compiled into one
// RE2::Set (anchored at both ends, UTF-8, `.` matching a newline, since a
// Linux file name may hold one), so matching a path costs one pass of the
// set's automaton however many patterns there are. Immutable once built;
// matches() may be called from many threads at once.
#ifndef MARROWKIT_SRC_GLOB_GLOB_SET_H_
#define MARROWKIT_SRC_GLOB_GLOB_SET_H_

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/glob/glob.h"
#include "src/glob/glob_error.h"

namespace marrowkit {

class GlobSet {
 public:
  // Fails with the engine's text when the set cannot be compiled.
  static std::expected<GlobSet, GlobError> build(std::span<const Glob> globs);
  // Parses each pattern in order, then builds the set; the first pattern
  // that is no valid glob gives its error.
  static std::expected<GlobSet, GlobError> compile(std::span<const std::string_view> patterns);
  static std::expected<GlobSet, GlobError> compile(std::span<const std::string> patterns);

  GlobSet(GlobSet&&) noexcept;
  GlobSet& operator=(GlobSet&&) noexcept;
  ~GlobSet();

  std::size_t size() const {
    return size_;
  }
  // The indices of every pattern that matches the whole of `path`, in
  // ascending order without repetition.
  std::vector<std::size_t> matches(std::string_view path) const;

 private:
  struct Compiled;
  GlobSet(std::unique_ptr<Compiled> compiled, std::size_t size);

  std::unique_ptr<Compiled> compiled_;  // null for an empty set
  std::size_t size_ = 0;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_GLOB_GLOB_SET_H_

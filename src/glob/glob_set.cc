/*
 * Compiles globs into a single RE2::Set and reports which of them match a path. Both compile()
 * overloads parse their patterns through parse_and_build() and hand the globs to build(), which
 * adds their regular expressions in order, so a set index is also a glob index. matches() runs the
 * set, and falls back to separately compiled expressions when the automaton runs out of memory.
 */
#include "src/glob/glob_set.h"

#include <re2/re2.h>
#include <re2/set.h>

#include <algorithm>
#include <mutex>

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

// Shared by the set and the fallback expressions, so both read a pattern the same way. Logging is
// off because errors go back to the caller as text.
RE2::Options regex_options() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_case_sensitive(true);
  options.set_dot_nl(true);
  options.set_log_errors(false);
  return options;
}

// What RE2 says of a program that outgrows its memory budget.
constexpr std::string_view kTooLargeText = "pattern too large - compile failed";

template <typename Pattern>
std::expected<GlobSet, GlobError> parse_and_build(std::span<const Pattern> patterns) {
  std::vector<Glob> globs;
  globs.reserve(patterns.size());
  for (const Pattern& pattern : patterns) {
    auto glob = Glob::parse(pattern);
    if (!glob) return std::unexpected(std::move(glob.error()));
    globs.push_back(std::move(*glob));
  }
  return GlobSet::build(globs);
}

}  // namespace

struct GlobSet::Compiled {
  Compiled() : set(regex_options(), RE2::ANCHOR_BOTH) {}

  // Matches each pattern on its own; only for a path on which the set's
  // automaton ran out of memory.
  std::vector<std::size_t> match_one_by_one(std::string_view path) const {
    // Built on the first fallback only, as most of the cost would otherwise be wasted. call_once
    // makes concurrent callers of the const matches() wait for one build, after which `singles` is
    // only read.
    std::call_once(singles_built, [this] {
      for (const std::string& regex : regexes) singles.push_back(std::make_unique<RE2>(regex, regex_options()));
    });
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < singles.size(); ++i) {
      // FullMatch anchors at both ends, as ANCHOR_BOTH does for the set.
      if (RE2::FullMatch(path, *singles[i])) indices.push_back(i);
    }
    return indices;
  }

  RE2::Set set;
  // Same order as the patterns in `set`, so that an index from the fallback means the same glob.
  std::vector<std::string> regexes;
  mutable std::once_flag singles_built;
  mutable std::vector<std::unique_ptr<RE2>> singles;
};

GlobSet::GlobSet(std::unique_ptr<Compiled> compiled, std::size_t size) : compiled_(std::move(compiled)), size_(size) {}
// Defaulted here because destroying or replacing the unique_ptr needs Compiled to be a complete
// type.
GlobSet::GlobSet(GlobSet&&) noexcept = default;
GlobSet& GlobSet::operator=(GlobSet&&) noexcept = default;
GlobSet::~GlobSet() = default;

std::expected<GlobSet, GlobError> GlobSet::build(std::span<const Glob> globs) {
  if (globs.empty()) return GlobSet(nullptr, 0);
  auto compiled = std::make_unique<Compiled>();
  for (const Glob& glob : globs) {
    std::string error;
    if (compiled->set.Add(glob.regex(), &error) < 0) return std::unexpected(GlobError::regex(std::move(error)));
    compiled->regexes.push_back(glob.regex());
  }
  // RE2 requires Compile() after the last Add() and before the first Match().
  if (!compiled->set.Compile()) return std::unexpected(GlobError::regex(std::string(kTooLargeText)));
  return GlobSet(std::move(compiled), globs.size());
}

std::expected<GlobSet, GlobError> GlobSet::compile(std::span<const std::string_view> patterns) {
  return parse_and_build(patterns);
}

std::expected<GlobSet, GlobError> GlobSet::compile(std::span<const std::string> patterns) {
  return parse_and_build(patterns);
}

std::vector<std::size_t> GlobSet::matches(std::string_view path) const {
  if (!compiled_) return {};
  std::vector<int> found;
  // Match() returns false both for no match and for a failure; only the error kind tells them
  // apart.
  RE2::Set::ErrorInfo error{RE2::Set::kNoError};
  // The one pass over the path for all patterns.
  if (!compiled_->set.Match(path, &found, &error) && error.kind != RE2::Set::kNoError) {
    if (error.kind == RE2::Set::kOutOfMemory) return compiled_->match_one_by_one(path);
    internal_error("The glob set could not be matched");
  }
  // RE2 does not promise sorted indices, but matches() does.
  std::ranges::sort(found);
  return std::vector<std::size_t>(found.begin(), found.end());
}

}  // namespace marrowkit

/*
 * Decides whether every percent sign in a text belongs to a Java format specifier. The scan takes
 * one match after another and fails on a percent sign left outside them. A text without any passes
 * before the pattern is needed.
 */
#include "src/pack_file/legacy_lang_file/java_format_specifiers.h"

#include <re2/re2.h>

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

const RE2& format_specifier_pattern() {
  // Compiled once, on the first text with a percent sign; C++ makes the initialization of a local
  // static thread-safe.
  static const RE2 pattern = [] {
    RE2::Options options;  // UTF-8, leftmost-first
    options.set_log_errors(false);
    return RE2(
        R"(%(?:\p{Nd}+\$)?[-#+ 0,(<]*\p{Nd}*(?:\.\p{Nd}+)?(?:[doxXeEgGfaAcCbBsShHn%]|[tT][HIklMNLQpsSTzZaAbBCdehjmuUVwWyYrRcDF]))",
        options);
  }();
  if (!pattern.ok()) internal_error("The format specifier pattern does not compile: " + pattern.error());
  return pattern;
}

}  // namespace

bool has_only_valid_format_specifiers(std::string_view text) {
  std::size_t position = text.find('%');
  if (position == std::string_view::npos) return true;
  const RE2& pattern = format_specifier_pattern();
  re2::StringPiece match;
  while (position < text.size()) {
    if (!pattern.Match(text, position, text.size(), RE2::UNANCHORED, &match, 1)) {
      return text.find('%', position) == std::string_view::npos;
    }
    const auto match_begin = static_cast<std::size_t>(match.data() - text.data());
    // An unanchored match can skip a bad specifier: in "%! %s" it finds %s at offset 3, and the
    // skipped text still holds a percent sign.
    if (text.substr(position, match_begin - position).find('%') != std::string_view::npos) return false;
    // A match has at least two bytes, so the position advances on each round, and %% is consumed
    // as a pair.
    position = match_begin + match.size();
  }
  return true;
}

}  // namespace marrowkit

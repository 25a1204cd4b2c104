/*
 * Decides which log records pass, by target and level and by a text the message must contain.
 * add_directives parses a list into entries with one entry per target, and allows searches them
 * for the longest matching prefix. The text filter is separate and asked through message_allowed,
 * so allows needs no message. max_level is an upper bound over all entries, with which a caller
 * can reject a record before the search.
 */
#include "cli/log_filter.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "src/util/utf8.h"

namespace marrowkit::cli {
namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Returns at least one part, and keeps empty ones: "a=" gives "a" and "". The parts are views into
// the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

void warn(std::string& warnings, std::string_view what, std::string_view why = "") {
  warnings += "warning: invalid logging spec '";
  // The text comes from the environment.
  warnings += escape_control_characters(what);
  warnings += "', ignoring it";
  warnings += why;
  warnings += '\n';
}

}  // namespace

std::optional<LevelFilter> parse_level_filter(std::string_view text) {
  // The index is cast to LevelFilter, so the order must match that enum: "warn" at index 2 is
  // kWarn.
  static constexpr std::array<std::string_view, 6> kNames{"off", "error", "warn", "info", "debug", "trace"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const bool equal = std::ranges::equal(
        text, kNames[i], [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if (equal) return static_cast<LevelFilter>(i);
  }
  return std::nullopt;
}

LogFilter LogFilter::builtin() {
  LogFilter filter;
  filter.add_directive({std::string("marrowkit"), LevelFilter::kTrace});
  return filter;
}

void LogFilter::add_directive(Directive directive) {
  // Bare levels share the nullopt target, so they replace each other too: "info,debug" leaves only
  // debug.
  for (Directive& existing : directives_) {
    if (existing.target == directive.target) {
      existing.level = directive.level;
      return;
    }
  }
  directives_.push_back(std::move(directive));
}

void LogFilter::add_directives(std::string_view list, std::string& warnings) {
  const std::vector<std::string_view> parts = split(list, '/');
  // Checked before any item is read, so a rejected list changes neither the directives nor the
  // text filter.
  if (parts.size() > 2) {
    warn(warnings, list, " (too many '/'s)");
    return;
  }
  for (std::string_view item : split(parts[0], ',')) {
    item = trim(item);
    if (item.empty()) continue;
    const std::vector<std::string_view> sides = split(item, '=');
    if (sides.size() == 1) {
      // A level name wins over a target of the same spelling: "debug" sets the level for targets
      // without an entry, while "net" becomes a target at kTrace.
      if (std::optional<LevelFilter> level = parse_level_filter(item)) {
        add_directive({std::nullopt, *level});
      } else {
        add_directive({std::string(item), LevelFilter::kTrace});
      }
    } else if (sides.size() == 2) {
      const std::string_view level_text = trim(sides[1]);
      if (level_text.empty()) {
        add_directive({std::string(sides[0]), LevelFilter::kTrace});
      } else if (std::optional<LevelFilter> level = parse_level_filter(level_text)) {
        add_directive({std::string(sides[0]), *level});
      } else {
        warn(warnings, level_text);
      }
    } else {
      warn(warnings, item);
    }
  }
  // Without a "/" an earlier text filter stays in force. A "/" with nothing after it sets an empty
  // text, which every message contains.
  if (parts.size() == 2) message_filter_ = std::string(parts[1]);
}

bool LogFilter::allows(logging::Level level, std::string_view target) const {
  const Directive* best = nullptr;
  std::size_t best_length = 0;
  for (const Directive& directive : directives_) {
    // No target counts as length 0, so any longer match beats it. With "net=info,net::io=trace",
    // the target "net::io::tcp" is judged by the second entry.
    const std::size_t length = directive.target ? directive.target->size() : 0;
    if (directive.target && !target.starts_with(*directive.target)) continue;
    // Among equally long matches the later directive decides.
    if (best == nullptr || length >= best_length) {
      best = &directive;
      best_length = length;
    }
  }
  // The numbers are compared directly, so logging::Level and LevelFilter must number their levels
  // alike.
  return best != nullptr && static_cast<int>(level) <= static_cast<int>(best->level);
}

bool LogFilter::message_allowed(std::string_view message) const {
  return !message_filter_ || message.find(*message_filter_) != std::string_view::npos;
}

LevelFilter LogFilter::max_level() const {
  LevelFilter max = LevelFilter::kOff;
  for (const Directive& directive : directives_) max = std::max(max, directive.level);
  return max;
}

}  // namespace marrowkit::cli

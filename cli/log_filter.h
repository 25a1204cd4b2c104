// Which log records are written: a list of directives, each a target
// prefix (or none) with the most verbose level it lets through, and an
// optional text that every message must contain.
//
// A record passes when the directive with the longest target that begins
// the record's target, or else a directive without a target, lets its
// level through; a record that no directive covers is dropped. Adding a
// directive for a target that already has one replaces it.
#ifndef MARROWKIT_CLI_LOG_FILTER_H_
#define MARROWKIT_CLI_LOG_FILTER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log.h"

namespace marrowkit::cli {

// A level threshold: kOff lets nothing through, kTrace everything.
enum class LevelFilter : int { kOff = 0, kError, kWarn, kInfo, kDebug, kTrace };

// "off", "error", "warn", "info", "debug" or "trace", in any letter case.
std::optional<LevelFilter> parse_level_filter(std::string_view text);

class LogFilter {
 public:
  struct Directive {
    std::optional<std::string> target;  // nullopt: every target no other directive covers
    LevelFilter level;
  };

  // The built-in filter: the front end's own target `marrowkit`, every level.
  static LogFilter builtin();

  // Adds the directives of a directive list: comma-separated items, each
  // "target=level", a bare target (every level) or a bare level (targets
  // without a directive of their own), optionally followed by "/" and a
  // text messages must contain. Items that cannot be read are skipped and
  // whole lists with more than one "/" ignored; each such problem adds one
  // "warning: ..." line (with its line break) to `warnings`.
  void add_directives(std::string_view list, std::string& warnings);

  void add_directive(Directive directive);

  // Whether a record of `level` under `target` passes the directives.
  bool allows(logging::Level level, std::string_view target) const;

  // Whether a message passes the text filter.
  bool message_allowed(std::string_view message) const;

  // The most verbose level that any directive lets through.
  LevelFilter max_level() const;

  const std::vector<Directive>& directives() const {
    return directives_;
  }

 private:
  std::vector<Directive> directives_;
  std::optional<std::string> message_filter_;
};

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_LOG_FILTER_H_

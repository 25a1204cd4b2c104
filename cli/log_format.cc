/*
 * Maps each level to a marker and an ANSI colour sequence, and format_log_record puts them around
 * the message. It appends to the caller's string without clearing it, so the caller decides when a
 * buffer starts afresh.
 */
#include "cli/log_format.h"

namespace marrowkit::cli {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

std::string_view colour_sequence(logging::Level level) {
  switch (level) {
    case logging::Level::kError:
      return "\x1b[1m\x1b[31m";  // bold red
    case logging::Level::kWarn:
      return "\x1b[33m";
    case logging::Level::kInfo:
      return "\x1b[36m";
    case logging::Level::kDebug:
      return "\x1b[32m";
    case logging::Level::kTrace:
      return "\x1b[37m";
  }
  return "";
}

}  // namespace

std::string_view level_marker(logging::Level level, bool emoji) {
  switch (level) {
    case logging::Level::kError:
      return emoji ? "\u274C" : "!";
    case logging::Level::kWarn:
      return emoji ? "\u26A1" : "*";
    case logging::Level::kInfo:
      return emoji ? "\U0001F537" : "-";
    case logging::Level::kDebug:
      return emoji ? "\U0001F340" : "#";
    case logging::Level::kTrace:
      return emoji ? "\U0001F3C1" : ">";
  }
  return "?";
}

void format_log_record(std::string& out, logging::Level level, std::string_view message, LogStyle style) {
  // An emoji marker is two columns wide, a plain one one; a blank follows.
  const std::string_view indent = style.emoji ? "   " : "  ";
  if (style.colour) {
    // The level's sequence sets only its own attributes, so bold or colour left by earlier output
    // is cleared first.
    out += kReset;
    out += colour_sequence(level);
  }
  out += level_marker(level, style.emoji);
  out += ' ';
  for (const char c : message) {
    out += c;
    // At info level without emoji, "a\nb" gives "- a" and then "b" after two blanks.
    if (c == '\n') out += indent;
  }
  // Placed before the line feed, so the next line starts without colour.
  if (style.colour) out += kReset;
  out += '\n';
}

}  // namespace marrowkit::cli

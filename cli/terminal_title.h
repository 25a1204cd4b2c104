// The console window title: one of seven fixed titles (the product name,
// four "Optimizing" spinner states, two blinking "Finishing" states), which
// one is current, and the channel that shows it.
//
// On a terminal a title is shown with the escape sequence ESC ] 2 ; title
// BEL on standard output or standard error. The channel is chosen once, by
// the terminal test, so no sequence is ever written into a file or a pipe;
// the console-API channel of other platforms shows nothing here. Showing a
// title never fails: write errors are ignored.
//
// Owned by one function or task at a time; not shared between threads.
#ifndef MARROWKIT_CLI_TERMINAL_TITLE_H_
#define MARROWKIT_CLI_TERMINAL_TITLE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/environment.h"

namespace marrowkit::cli {

enum class TitleChannel { kStdoutEscape, kStderrEscape, kConsoleApi };

// What the channel choice depends on.
struct TitleTerminalFacts {
  // TERM, nullopt when it is not set or not UTF-8.
  std::optional<std::string> term;
  bool wt_session = false;  // WT_SESSION is set
  bool stdout_is_terminal = false;
  bool stderr_is_terminal = false;
};

// TERM "dumb", "cygwin" or "unknown": no escape sequence. Otherwise
// standard output when it is a terminal, else standard error when it is
// one, else none.
TitleChannel choose_title_channel(const TitleTerminalFacts& facts);

TitleTerminalFacts title_terminal_facts(const EnvLookup& env);

class TerminalTitle {
 public:
  static constexpr std::array<std::string_view, 7> kTitles{
      "Marrowkit",
      "Marrowkit - Optimizing [-]",
      "Marrowkit - Optimizing [\\]",
      "Marrowkit - Optimizing [|]",
      "Marrowkit - Optimizing [/]",
      "Marrowkit - Finishing [ ]",
      "Marrowkit - Finishing [\u00B7]",
  };

  // Index 0, the channel chosen from the process environment and the
  // standard streams.
  static TerminalTitle create();

  // Index 0 on `channel`, writing to the given descriptors.
  explicit TerminalTitle(TitleChannel channel, int stdout_fd = 1, int stderr_fd = 2);

  TerminalTitle(TerminalTitle&&) noexcept = default;
  TerminalTitle& operator=(TerminalTitle&&) noexcept = default;
  TerminalTitle(const TerminalTitle&) = delete;
  TerminalTitle& operator=(const TerminalTitle&) = delete;

  std::uint8_t index() const {
    return index_;
  }
  std::string_view text() const {
    return kTitles[index_];
  }
  TitleChannel channel() const {
    return channel_;
  }

  // Next spinner or blink state; the product name does not spin. Shows
  // nothing: the caller applies afterwards.
  void spin();
  // From the product name to "Optimizing", from "Optimizing" to
  // "Finishing"; the finishing states stay. Shows nothing.
  void next_phase();
  // Shows the current title on the channel.
  void apply() const;

 private:
  TitleChannel channel_;
  std::uint8_t index_ = 0;
  int stdout_fd_;
  int stderr_fd_;
};

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_TERMINAL_TITLE_H_

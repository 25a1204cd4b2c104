#include "cli/terminal_title.h"

#include <unistd.h>

#include <cstdio>

#include "cli/fd_write.h"
#include "src/util/utf8.h"

namespace marrowkit::cli {
namespace {

constexpr std::array<std::uint8_t, 7> kAfterSpin{0, 2, 3, 4, 1, 6, 5};
constexpr std::array<std::uint8_t, 7> kAfterNextPhase{1, 5, 5, 5, 5, 5, 6};

TitleChannel terminal_test(const TitleTerminalFacts& facts) {
  if (facts.stdout_is_terminal) return TitleChannel::kStdoutEscape;
  if (facts.stderr_is_terminal) return TitleChannel::kStderrEscape;
  return TitleChannel::kConsoleApi;
}

}  // namespace

TitleChannel choose_title_channel(const TitleTerminalFacts& facts) {
  if (facts.term && (*facts.term == "dumb" || *facts.term == "cygwin" || *facts.term == "unknown")) {
    return TitleChannel::kConsoleApi;
  }
  // Without TERM (whatever WT_SESSION says) a console stream would first be
  // switched to interpreting escape sequences; a terminal here always
  // interprets them, so that choice comes down to the same terminal test.
  return terminal_test(facts);
}

TitleTerminalFacts title_terminal_facts(const EnvLookup& env) {
  TitleTerminalFacts facts;
  std::optional<std::string> term = env("TERM");
  if (term && is_valid_utf8(*term)) facts.term = std::move(term);
  facts.wt_session = env("WT_SESSION").has_value();
  facts.stdout_is_terminal = is_terminal(STDOUT_FILENO);
  facts.stderr_is_terminal = is_terminal(STDERR_FILENO);
  return facts;
}

TerminalTitle TerminalTitle::create() {
  return TerminalTitle(choose_title_channel(title_terminal_facts(process_env)));
}

TerminalTitle::TerminalTitle(TitleChannel channel, int stdout_fd, int stderr_fd)
    : channel_(channel), stdout_fd_(stdout_fd), stderr_fd_(stderr_fd) {}

void TerminalTitle::spin() {
  index_ = kAfterSpin[index_];
}

void TerminalTitle::next_phase() {
  index_ = kAfterNextPhase[index_];
}

void TerminalTitle::apply() const {
  if (channel_ == TitleChannel::kConsoleApi) return;
  std::string sequence = "\x1b]2;";
  sequence += text();
  sequence += '\x07';
  if (channel_ == TitleChannel::kStdoutEscape) {
    // Text buffered on standard output (the banner) goes out first, and
    // nothing written through the stream can come between.
    flockfile(stdout);
    std::fflush(stdout);
    write_all(stdout_fd_, sequence);
    funlockfile(stdout);
  } else {
    write_all(stderr_fd_, sequence);
  }
}

}  // namespace marrowkit::cli

/*
 * Checks the terminal title as a small state machine and as a writer. The index and text tests
 * drive it with next_phase() and spin() alone, the channel test feeds recorded terminal facts to
 * choose_title_channel(), and the output tests hand it in-memory files or broken descriptors in
 * place of the real streams. Moving between states writes nothing in these tests; output is
 * expected from apply().
 */
#include "cli/terminal_title.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "cli/tests/test_support.h"

namespace marrowkit::cli {
namespace {

// A title brought to `index` through the transitions themselves.
TerminalTitle title_at(std::uint8_t index) {
  // kConsoleApi keeps the descriptors out of play, since only the index matters here.
  TerminalTitle title(TitleChannel::kConsoleApi);
  if (index >= 1) title.next_phase();
  if (index >= 5) title.next_phase();
  // Index 3, for example, takes one next_phase() to 1 and two spins. The bound of four ends the
  // loop even if a broken table never reaches `index`; the caller's ASSERT_EQ then reports it.
  for (int spins = 0; spins < 4 && title.index() != index; ++spins) title.spin();
  return title;
}

TEST(TerminalTitle, FollowsTheTransitionTables) {
  struct Case {
    std::uint8_t from;
    std::uint8_t after_spin;
    std::uint8_t after_next_phase;
  };
  // Row {3, 4, 5} reads: from 3 a spin leads to 4 and a phase change to 5. States 0, 5 and 6 are
  // the edges: 0 does not spin, while 5 and 6 swap on a spin and stay put on a further phase
  // change.
  const Case cases[] = {{0, 0, 1}, {1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}, {5, 6, 5}, {6, 5, 6}};
  for (const Case& c : cases) {
    TerminalTitle spun = title_at(c.from);
    TerminalTitle advanced = title_at(c.from);
    ASSERT_EQ(spun.index(), c.from);
    spun.spin();
    advanced.next_phase();
    EXPECT_EQ(spun.index(), c.after_spin) << int{c.from};
    EXPECT_EQ(advanced.index(), c.after_next_phase) << int{c.from};
  }
}

TEST(TerminalTitle, SpinnerCyclesBackAndFinishingBlinks) {
  TerminalTitle title(TitleChannel::kConsoleApi);
  title.next_phase();
  // Indexes run 1, 2, 3, 4 and back to 1, so the first spinner frame shows again.
  for (int i = 0; i < 4; ++i) title.spin();
  EXPECT_EQ(title.text(), "Marrowkit - Optimizing [-]");
  title.next_phase();
  EXPECT_EQ(title.text(), "Marrowkit - Finishing [ ]");
  title.spin();
  EXPECT_EQ(title.text(), "Marrowkit - Finishing [\xC2\xB7]");
  title.spin();
  EXPECT_EQ(title.index(), 5);
}

TEST(TerminalTitle, ChoosesItsChannelFromTermAndTheTerminalTest) {
  struct Case {
    const char* name;
    TitleTerminalFacts facts;
    TitleChannel channel;
  };
  // The facts are TERM, whether WT_SESSION is set, whether stdout is a terminal and whether stderr
  // is one. Stdout wins when both are terminals.
  const Case cases[] = {
      {"dumb whatever WT_SESSION says", {"dumb", true, true, true}, TitleChannel::kConsoleApi},
      {"cygwin", {"cygwin", false, true, true}, TitleChannel::kConsoleApi},
      {"unknown", {"unknown", false, true, true}, TitleChannel::kConsoleApi},
      {"stdout to a file, stderr a terminal", {"xterm-256color", false, false, true}, TitleChannel::kStderrEscape},
      {"both terminals", {"xterm", false, true, true}, TitleChannel::kStdoutEscape},
      {"empty TERM", {"", false, true, false}, TitleChannel::kStdoutEscape},
      {"no terminal at all", {"xterm", true, false, false}, TitleChannel::kConsoleApi},
      {"no TERM, WT_SESSION, stdout a terminal", {std::nullopt, true, true, false}, TitleChannel::kStdoutEscape},
      {"no TERM nor WT_SESSION, stderr a terminal", {std::nullopt, false, false, true}, TitleChannel::kStderrEscape},
      {"no TERM, pipes only", {std::nullopt, false, false, false}, TitleChannel::kConsoleApi},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_title_channel(c.facts), c.channel) << c.name;
  }
}

TEST(TerminalTitle, WritesTheEscapeSequenceOnItsChannelOnly) {
  testing::MemoryFile out;
  testing::MemoryFile err;
  TerminalTitle on_stdout(TitleChannel::kStdoutEscape, out.fd(), err.fd());
  on_stdout.apply();
  on_stdout.next_phase();
  on_stdout.next_phase();
  on_stdout.spin();
  // Only the state at the time of apply() is written, so the Optimizing phase passed on the way
  // leaves no trace in the file.
  on_stdout.apply();
  EXPECT_EQ(out.content(), "\x1b]2;Marrowkit\x07\x1b]2;Marrowkit - Finishing [\xC2\xB7]\x07");
  EXPECT_EQ(err.content(), "");

  // Reusing `err` works because the check above found it still empty.
  TerminalTitle on_stderr(TitleChannel::kStderrEscape, out.fd(), err.fd());
  on_stderr.next_phase();
  on_stderr.apply();
  EXPECT_EQ(err.content(), "\x1b]2;Marrowkit - Optimizing [-]\x07");

  testing::MemoryFile untouched;
  TerminalTitle console(TitleChannel::kConsoleApi, untouched.fd(), untouched.fd());
  console.apply();
  EXPECT_EQ(untouched.content(), "");
}

TEST(TerminalTitle, IgnoresAClosedStream) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);  // nobody reads: writing fails with EPIPE
  // With the default disposition SIGPIPE would kill the test process before write() could return
  // EPIPE. The old handler is put back right after the write.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  TerminalTitle title(TitleChannel::kStdoutEscape, fds[1], fds[1]);
  title.apply();
  std::signal(SIGPIPE, previous);
  ::close(fds[1]);
  // Descriptor -1 makes the write fail at once. The test has no expectation on the result: getting
  // past both apply() calls is the check.
  TerminalTitle closed(TitleChannel::kStderrEscape, -1, -1);
  closed.apply();
}

}  // namespace
}  // namespace marrowkit::cli

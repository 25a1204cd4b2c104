// The built program, run as a process: command-line handling, the texts on
// standard output and standard error, environment defaults and exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cli/help_text.h"
#include "cli/tests/program_runner.h"
#include "cli/tests/test_support.h"
#include "src/util/help_link.h"
#include "src/util/io_error.h"

namespace marrowkit::cli {
namespace {

using testing::c_strings;
using testing::exit_code_of;
using testing::kProgram;
using testing::Outcome;
using testing::run_program;

// The error text comes right before this, so the leading newline ends the "! " line and the
// indented line reads as its continuation.
const std::string kRunHelp = "\n  Run marrowkit -h to see command line argument help\n";

// Standard output must stay empty here: the banner that other runs print must not appear before
// the command line has been accepted.
TEST(Program, RejectsBadCommandLinesWithExitOne) {
  testing::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // An option is judged even when help was already asked for, so -hx fails on x. The short and
  // long spellings count as one option, reported under its long name. The last case shows that a
  // second file name is also checked for bytes that are not UTF-8, with the byte 0xE9 shown as
  // \xE9 inside quotes.
  const Case cases[] = {
      {{"-x"}, "Unrecognized option: 'x'"},
      {{"--colour"}, "Unrecognized option: 'colour'"},
      {{"-hx"}, "Unrecognized option: 'x'"},
      {{"-h", "--help"}, "Option 'help' given more than once"},
      {{"--help=please"}, "Option 'help' does not take an argument"},
      {{"options.toml", "caf\xe9.toml"}, "Unrecognized option: '\"caf\\xE9.toml\"'"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run_program(c.args, {}, dir.path());
    EXPECT_EQ(outcome.exit_code, 1) << c.error;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "! " + c.error + kRunHelp);
  }
}

// Help and version end the run successfully and keep standard error empty, so their output can be
// piped.
TEST(Program, PrintsHelpAndVersion) {
  testing::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Help wins over version in either order, as -hv and -v -h show. The file ignored.toml does not
  // exist in the directory, so exit 0 also proves that -v never tries to read it.
  const Case cases[] = {
      {{"--help"}, help_text()},
      {{"-hv"}, help_text()},
      {{"-v", "-h"}, help_text()},
      {{"-v"}, banner_text(true)},
      {{"--version", "ignored.toml"}, banner_text(true)},
  };
  for (const Case& c : cases) {
    // Directives that would warn show that no logger is installed.
    const Outcome outcome = run_program(c.args, {{"MARROWKIT_LOG", "x=loud"}}, dir.path());
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(Program, ReadsTheOptionsSourceAndExitsByItsOutcome) {
  testing::TempDir dir;
  // In UTF-8 the byte 0xE9 needs continuation bytes after it, and the quote that follows is none,
  // so the whole text is rejected before parsing.
  dir.write("latin1.toml", "pack_directory = 'caf\xe9'\n");
  const std::string stdin_name = "standard input (keyboard input or pipe)";
  // Joined straight after the source name, hence the leading dots; only runs that read standard
  // input print it.
  const std::string stdin_hint =
      "...\n  If you are not sure what this means, try using an external options file.\n  Please check out " +
      help_link("Options-files") + " for examples and more information.\n";
  // Taken from the same IoError mapping the program uses, so the expectation does not hard-code
  // the wording for ENOENT.
  const std::string missing = IoError::from_errno(ENOENT).text();
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exit_code;
    std::string err;
  };
  // After -- the argument -h is a file name. Options may stand between file names, and of a.toml
  // and b.toml only the first is tried. No argument and a single - both select standard input; its
  // empty text is readable but lacks pack_directory, which moves the exit code from 2 (not
  // readable) to 3 (not acceptable).
  const Case cases[] = {
      {{"missing.toml"},
       "",
       2,
       "- Reading options from missing.toml...\n! Couldn't read the options file from missing.toml: " + missing + "\n"},
      {{"--", "-h"},
       "",
       2,
       "- Reading options from -h...\n! Couldn't read the options file from -h: " + missing + "\n"},
      {{"a.toml", "--emoji", "b.toml"},
       "",
       2,
       "- Reading options from a.toml...\n! Couldn't read the options file from a.toml: " + missing + "\n"},
      {{"latin1.toml"},
       "",
       2,
       "- Reading options from latin1.toml...\n! Couldn't read the options file from latin1.toml: stream did not "
       "contain valid UTF-8\n"},
      {{},
       "",
       3,
       "- Reading options from " + stdin_name + stdin_hint +
           "! An error occurred while parsing the options file from " + stdin_name +
           ": missing field `pack_directory`\n"},
      {{"-"},
       "",
       3,
       "- Reading options from " + stdin_name + stdin_hint +
           "! An error occurred while parsing the options file from " + stdin_name +
           ": missing field `pack_directory`\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run_program(c.args, {}, dir.path(), c.input);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.err;
    // The banner goes to standard output even though each of these runs fails, while progress and
    // errors go to standard error.
    EXPECT_EQ(outcome.out, banner_text(false) + "\n");
    EXPECT_EQ(outcome.err, c.err);
  }
}

// A closed standard error must not pass its number on to a file the
// program opens, where log lines would land. The options path names the
// program's own descriptor 2: /dev/null reads as an empty text (exit 3),
// a closed descriptor does not exist (exit 2).
TEST(Program, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  testing::TempDir dir;
  std::vector<std::string> argv{kProgram, "/proc/self/fd/2"};
  std::vector<std::string> env;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 0 and 2 start closed and 1 is already on /dev/null, so what the options path finds
  // at number 2 depends on the program's own start-up.
  posix_spawn_file_actions_addclose(&actions, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, 2);
  // The actions run in the child before the program is executed, so a relative kProgram would be
  // looked up from this directory.
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  pid_t pid = 0;
  // posix_spawn returns the error number itself instead of setting errno. The temporary pointer
  // arrays live until the call returns, and the strings they point to belong to argv and env.
  const int spawned =
      posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, c_strings(argv).data(), c_strings(env).data());
  posix_spawn_file_actions_destroy(&actions);
  // Without a started process pid is meaningless, so the test must stop before waiting on it.
  ASSERT_EQ(spawned, 0);
  EXPECT_EQ(exit_code_of(pid), 3);
}

// Each case fails on the same missing file, so the two resulting log lines differ only in markers,
// colours and filtering.
TEST(Program, PresentationAndFilterFollowTheEnvironmentAndFlags) {
  testing::TempDir dir;
  const std::string missing = IoError::from_errno(ENOENT).text();
  const std::string reading = "Reading options from m.toml...";
  const std::string failed = "Couldn't read the options file from m.toml: " + missing;
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> flags;
    std::string err;
  };
  // Flags beat the environment: --emoji wins over NO_EMOJI, and --no-emoji over both --emoji and
  // MARROWKIT_EMOJI. Colour and emoji are separate, so COLOR=show keeps the plain markers. A bare
  // "off" leaves both lines in place, whereas marrowkit=off drops them and marrowkit=error keeps
  // just the error. An invalid level is warned about and then ignored, so both lines return.
  const Case cases[] = {
      {{{"TERM", "xterm"}, {"WT_SESSION", "1"}}, {}, "- " + reading + "\n! " + failed + "\n"},
      {{{"COLOR", "show"}},
       {},
       "\x1b[0m\x1b[36m- " + reading + "\x1b[0m\n\x1b[0m\x1b[1m\x1b[31m! " + failed + "\x1b[0m\n"},
      {{},
       {"--emoji", "--color"},
       "\x1b[0m\x1b[36m\U0001F537 " + reading + "\x1b[0m\n\x1b[0m\x1b[1m\x1b[31m\u274C " + failed + "\x1b[0m\n"},
      {{{"NO_EMOJI", "1"}}, {"--emoji"}, "\U0001F537 " + reading + "\n\u274C " + failed + "\n"},
      {{{"MARROWKIT_EMOJI", "show"}}, {"--emoji", "--no-emoji"}, "- " + reading + "\n! " + failed + "\n"},
      {{{"MARROWKIT_LOG", "off"}}, {}, "- " + reading + "\n! " + failed + "\n"},
      {{{"MARROWKIT_LOG", "marrowkit=off"}}, {}, ""},
      {{{"MARROWKIT_LOG", "marrowkit=error"}}, {}, "! " + failed + "\n"},
      {{{"LOG_FILTER", "marrowkit=error"}}, {}, "! " + failed + "\n"},
      {{{"MARROWKIT_LOG", "marrowkit=loud"}},
       {},
       "warning: invalid logging spec 'loud', ignoring it\n- " + reading + "\n! " + failed + "\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.flags;
    args.push_back("m.toml");
    const Outcome outcome = run_program(args, c.env, dir.path());
    // The exit code must stay 2 even where the filter has silenced the error line, as scripts may
    // rely on it alone.
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.err, c.err);
  }
}

// The example pack of the repository, copied so that runs write their ZIP
// outside the source tree.
std::string copy_of_example_pack(const testing::TempDir& dir) {
  const std::string pack = dir.path().string() + "/examples";
  std::filesystem::copy(MARROWKIT_SOURCE_DIR "/examples", pack, std::filesystem::copy_options::recursive);
  // An archive left in the source tree by an earlier run would be copied as well. It would satisfy
  // the success test without any output and break the failure test, which expects none. Removing a
  // file that is not there is no error.
  std::filesystem::remove(pack + "/pack.zip");
  return pack;
}

TEST(Program, OptimizesTheExamplePackAndLogsTheSummary) {
  testing::TempDir dir;
  const std::string pack = copy_of_example_pack(dir);
  // Started inside the copy, because options.toml is named relative to the working directory and
  // the archive is expected there.
  const Outcome outcome = run_program({"options.toml"}, {}, pack);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(pack + "/pack.zip"));
  EXPECT_TRUE(outcome.err.starts_with("- Reading options from options.toml...\n- Options read. Processing pack...\n"))
      << outcome.err;
  // Sizes and times vary between runs, so only their shape is matched; the first group captures
  // the number of pack files. The closing anchor makes the summary the last thing logged.
  const std::regex summary(
      "- Finishing up ZIP file...\n# pack\\.zip generated, [0-9]+\\.[0-9]{3} MiB \\(([0-9]+) pack files, ([0-9]+) "
      "pack files stored, [0-9]+\\.[0-9]{3} s\\)\n$");
  // The matches are iterators into outcome.err, so that string must outlive counts and stay
  // unchanged.
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(outcome.err, counts, summary)) << outcome.err;
  // One line per pack file (Trace or Warn marker) before the summary; the
  // phase lines and the quirk notice are Info lines.
  const std::regex file_line("(^|\n)[>*] ");
  const auto file_lines =
      std::distance(std::sregex_iterator(outcome.err.begin(), outcome.err.end(), file_line), std::sregex_iterator());
  // Ties the summary's total to the log itself, so the test holds when files are added to the
  // example pack.
  EXPECT_EQ(counts[1].str(), std::to_string(file_lines));
}

TEST(Program, FailedPackFileExitsWith128AfterItsOwnErrorLine) {
  testing::TempDir dir;
  const std::string pack = copy_of_example_pack(dir);
  // JSON cut off after the colon makes one file fail while the rest of the pack remains usable.
  dir.write("examples/assets/minecraft/models/block/broken.json", "{\"parent\": ");
  const Outcome outcome = run_program({"options.toml"}, {}, pack);
  EXPECT_EQ(outcome.exit_code, 128);
  EXPECT_FALSE(std::filesystem::exists(pack + "/pack.zip"));
  const std::size_t file_error = outcome.err.find("! assets/minecraft/models/block/broken.json: ");
  const std::size_t final_error = outcome.err.find(
      "! Pack processing error: An error occurred while processing a pack file\n"
      "  Another error message with more information was emitted before. You might need to scroll up to see it.\n"
      "  These troubleshooting instructions might be useful: " +
      help_link("Troubleshooting-pack-processing-errors") + "\n");
  // npos is the largest value, so without these assertions a missing final error would still pass
  // the order check below.
  ASSERT_NE(file_error, std::string::npos) << outcome.err;
  ASSERT_NE(final_error, std::string::npos) << outcome.err;
  EXPECT_LT(file_error, final_error);
  EXPECT_TRUE(outcome.err.ends_with(help_link("Troubleshooting-pack-processing-errors") + "\n"));
  // The failure must stop the run before the ZIP is finished, which agrees with no pack.zip being
  // left.
  EXPECT_EQ(outcome.err.find("Finishing up ZIP file"), std::string::npos);
}

// Everything the program writes to a pseudo-terminal until it exits.
Outcome run_in_terminal(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv{kProgram};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env{"TERM=xterm-256color"};
  // Both pointer arrays are built before the fork, so the child needs no allocation before execve.
  // They point into argv and env, which must not change from here on.
  std::vector<char*> argv_c = c_strings(argv);
  std::vector<char*> env_c = c_strings(env);
  int master = -1;
  // The child gets the terminal as its standard input, output and error, so both output streams
  // arrive mixed in outcome.out and outcome.err stays empty.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return {};
  if (pid == 0) {
    // When chdir or execve fails, control falls through to _exit, which ends the child without
    // running the test program's exit handlers or going on with its tests.
    if (::chdir(cwd.c_str()) == 0) ::execve(kProgram.c_str(), argv_c.data(), env_c.data());
    ::_exit(127);
  }
  Outcome outcome;
  char buffer[4096];
  while (true) {
    // An interrupted read is retried; end of file and other errors end the loop.
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      outcome.out.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has exited and closed the terminal
    }
  }
  ::close(master);
  // Waiting comes after the reading: a program blocked on a full terminal buffer would never exit
  // if it were waited for first.
  outcome.exit_code = exit_code_of(pid);
  return outcome;
}

TEST(Program, ShowsTitleEmojiAndColourOnATerminal) {
  testing::TempDir dir;
  // No flag is given and TERM is the only variable set, so title, emoji and colours must come from
  // the program noticing the terminal.
  const Outcome outcome = run_in_terminal({"m.toml"}, dir.path());
  EXPECT_EQ(outcome.exit_code, 2);
  // The terminal turns each line feed into a carriage return and a line feed.
  const std::string expected = "\x1b]2;Marrowkit\x07Marrowkit v0.4.0 (release, 2023-06-25) for " +
                               std::string(build_platform()) +
                               "\r\n"
                               "Minecraft resource and data pack optimizer (CLI)\r\n\r\n"
                               "Copyright (C) 2026 The Marrowkit authors\r\n"
                               "Licensed under the GNU GPL, version 3 or later. Run with -v for details\r\n\r\n"
                               "\x1b[0m\x1b[36m\U0001F537 Reading options from m.toml...\x1b[0m\r\n"
                               "\x1b[0m\x1b[1m\x1b[31m\u274C Couldn't read the options file from m.toml: " +
                               IoError::from_errno(ENOENT).text() + "\x1b[0m\r\n";
  EXPECT_EQ(outcome.out, expected);
}

}  // namespace
}  // namespace marrowkit::cli

#include "cli/run_with_options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <latch>
#include <string>

#include "cli/tests/test_support.h"
#include "src/util/help_link.h"
#include "src/util/internal_error.h"
#include "src/util/io_error.h"

namespace marrowkit::cli {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kStdin = "standard input (keyboard input or pipe)";

// Options whose output path is `output`, whatever the text says; an empty
// text is rejected the way a missing pack_directory would be.
OptionsParser parser_with_output(std::string output) {
  // The lambda holds its own copy of output because the parser is used after this function has
  // returned.
  return [output](std::string_view text) -> std::expected<PressleOptions, OptionsError> {
    if (text.empty()) return std::unexpected(OptionsError{"", "missing field `pack_directory`"});
    PressleOptions options;
    options.pack_directory = "pack";
    options.global_options.output_file_path = output;
    return options;
  };
}

// The services and titles made here hold a pointer to the clock and plain descriptors of the
// memory files, so the fixture must outlive each run that uses them.
struct Fixture {
  testing::TempDir dir;
  testing::TestClock clock;
  testing::MemoryFile stdin_file{"pack_directory = 'pack'\n"};
  testing::MemoryFile title_out;

  // The output path lies in the temporary directory, but no file is created there; a test that
  // wants a size in the summary must write pack.zip itself.
  RunServices services(RunFunction run) {
    return RunServices{parser_with_output(dir.path().string() + "/pack.zip"), std::move(run), &clock, stdin_file.fd()};
  }
  // Each title writes to the same memory file, so its content adds up over several runs of one
  // fixture.
  TerminalTitle title() {
    return TerminalTitle(TitleChannel::kStdoutEscape, title_out.fd(), title_out.fd());
  }
};

std::string numbered(int i) {
  std::string name = "f";
  name += std::to_string(i);
  return name;
}

// For tests that must end before processing: a call is recorded as a failure, yet success is
// returned so that the test goes on and shows its other mismatches too.
RunFunction never_called() {
  return [](PressleOptions, std::optional<StatusSender>) -> std::expected<void, ProcessingError> {
    ADD_FAILURE() << "run was called";
    return {};
  };
}

TEST(RunWithOptions, UnreadableOptionsTextExitsWithTwo) {
  Fixture f;
  const std::string not_utf8 = f.dir.write("latin1.toml", "pack_directory = 'caf\xe9'\n");
  // A directory exists and can be opened, so the error comes only from reading it, as EISDIR.
  const std::string directory = f.dir.path();
  struct Case {
    OptionsSource source;
    std::string error;
  };
  // One byte more than the options text may hold, and an endless device.
  const std::string too_big = f.dir.write("too_big.toml");
  // Resizing extends the file with zero bytes, which saves building a text of that size in memory.
  std::filesystem::resize_file(too_big, kMaxOptionsTextBytes + 1);
  const std::string limit = "The options text exceeds the 64 MiB size limit";
  // An empty path is still a path and fails with ENOENT; only an absent source means standard
  // input. /dev/zero never ends, so that case needs a limit on the bytes actually read, not just a
  // look at the file size.
  const Case cases[] = {
      {f.dir.path().string() + "/missing.toml", IoError::from_errno(ENOENT).text()},
      {"", IoError::from_errno(ENOENT).text()},
      {directory, IoError::from_errno(EISDIR).text()},
      {not_utf8, "stream did not contain valid UTF-8"},
      {too_big, limit},
      {"/dev/zero", limit},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    EXPECT_EQ(run_with_options(c.source, f.title(), f.services(never_called())), 2);
    // Dereferencing the source is fine here because each case names a path.
    EXPECT_EQ(log.text(), "- Reading options from " + *c.source + "...\n! Couldn't read the options file from " +
                              *c.source + ": " + c.error + "\n");
  }
  EXPECT_EQ(f.title_out.content(), "");  // released unchanged
}

TEST(RunWithOptions, ReadsAnOptionsTextUpToTheLimit) {
  testing::TempDir dir;
  const std::string at_limit = dir.write("at_limit.toml");
  std::filesystem::resize_file(at_limit, kMaxOptionsTextBytes);
  const auto text = read_options_text(at_limit, -1);
  ASSERT_TRUE(text.has_value()) << text.error().text();
  EXPECT_EQ(text->text.size(), kMaxOptionsTextBytes);
}

TEST(RunWithOptions, ReadsStandardInputWithAHint) {
  Fixture f;
  // Neither byte can occur anywhere in UTF-8, so the text is refused before the parser sees it.
  testing::MemoryFile not_utf8("\xff\xfe");
  RunServices services = f.services(never_called());
  services.stdin_fd = not_utf8.fd();
  testing::LogCapture log;
  // No source means standard input. The hint belongs to the reading line and therefore comes
  // before the error.
  EXPECT_EQ(run_with_options(std::nullopt, f.title(), services), 2);
  EXPECT_EQ(log.text(), "- Reading options from " + std::string(kStdin) +
                            "...\n"
                            "  If you are not sure what this means, try using an external options file.\n"
                            "  Please check out " +
                            help_link("Options-files") +
                            " for examples and more information.\n"
                            "! Couldn't read the options file from " +
                            std::string(kStdin) + ": stream did not contain valid UTF-8\n");
}

TEST(RunWithOptions, InvalidOptionsTextExitsWithThree) {
  // The values only select a case: -1 is passed on as a closed input, while 0 is replaced by the
  // descriptor of the empty memory file.
  for (const int stdin_fd : {-1, 0}) {
    Fixture f;
    testing::MemoryFile empty;
    RunServices services = f.services(never_called());
    services.stdin_fd = stdin_fd < 0 ? stdin_fd : empty.fd();  // closed or empty standard input
    testing::LogCapture log;
    // A closed input counts as an empty text, not as a read error, so both cases reach the parser
    // and give 3 instead of 2.
    EXPECT_EQ(run_with_options(std::nullopt, f.title(), services), 3);
    const std::string text = log.text();
    EXPECT_TRUE(text.ends_with("! An error occurred while parsing the options file from " + std::string(kStdin) +
                               ": missing field `pack_directory`\n"))
        << text;
    EXPECT_EQ(text.find("Options read"), std::string::npos);
  }
}

TEST(RunWithOptions, SuccessLogsTheSummaryAtDebug) {
  Fixture f;
  // The run below creates no archive, so the file is written beforehand. Its 1048576 bytes are
  // what the summary reports as 1.000 MiB.
  const std::string output = f.dir.write("pack.zip", std::string(1048576, 'z'));
  // The content does not matter as long as it is not empty, since the parser rejects nothing else.
  f.dir.write("options.toml", "x");
  // The run waits until the test clock has passed 2.005 s.
  std::latch released(1);
  // Opening the latch at 2005 ms of test time holds the run back until then, which fixes the
  // reported time at 2.005 s.
  f.clock.schedule(2005ms, [&] { released.count_down(); });
  RunFunction run = [&](PressleOptions options,
                        std::optional<StatusSender> sender) -> std::expected<void, ProcessingError> {
    EXPECT_EQ(options.global_options.output_file_path, output);
    for (int i = 0; i < 10; ++i) {
      // Files 0 and 1 are skipped, so ten are counted and eight are reported as stored.
      const bool skip = i < 2;
      sender->send(PackFileProcessed{numbered(i), skip ? "Skipped" : "Optimized", std::nullopt, skip});
    }
    released.wait();
    return {};
  };
  testing::LogCapture log;
  EXPECT_EQ(run_with_options(f.dir.path().string() + "/options.toml", f.title(), f.services(run)), 0) << log.text();
  const std::string text = log.text();
  EXPECT_TRUE(text.starts_with("- Reading options from " + f.dir.path().string() +
                               "/options.toml...\n- Options read. Processing pack...\n"))
      << text;
  EXPECT_TRUE(text.ends_with("# " + output + " generated, 1.000 MiB (10 pack files, 8 pack files stored, 2.005 s)\n"))
      << text;
  EXPECT_TRUE(f.title_out.content().starts_with("\x1b]2;Marrowkit - Optimizing [-]\x07"));
}

// Two runs of the same successful setup show that a missing output file changes the summary's
// wording, and that an info filter removes the summary altogether.
TEST(RunWithOptions, SummaryFollowsTheFilterAndTheOutputFile) {
  Fixture f;
  RunFunction run = [](PressleOptions, std::optional<StatusSender>) -> std::expected<void, ProcessingError> {
    return {};
  };
  f.dir.write("options.toml", "x");
  const OptionsSource source = f.dir.path().string() + "/options.toml";
  {
    testing::LogCapture log;  // no output file
    EXPECT_EQ(run_with_options(source, f.title(), f.services(run)), 0);
    EXPECT_TRUE(log.text().ends_with("# Pack processed (0 pack files, 0 pack files stored, 0.000 s)\n")) << log.text();
  }
  {
    // The summary is logged at debug level, so with this filter the last line left is the info
    // line before processing.
    testing::LogCapture log({}, "marrowkit=info");
    EXPECT_EQ(run_with_options(source, f.title(), f.services(run)), 0);
    EXPECT_TRUE(log.text().ends_with("- Options read. Processing pack...\n")) << log.text();
  }
}

// Standard input redirected from the options file counts as that file: an
// output path that leads to it is refused before the run.
TEST(RunWithOptions, AnOutputThatIsTheOptionsFileReadFromStandardInputIsRefused) {
  Fixture f;
  const std::string options = f.dir.write("options.toml", "pack_directory = 'pack'\n");
  const int options_fd = ::open(options.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(options_fd, 0);
  RunServices services = f.services(never_called());
  services.parse_options = parser_with_output(options);
  services.stdin_fd = options_fd;
  testing::LogCapture log;
  EXPECT_EQ(run_with_options(std::nullopt, f.title(), services), 128);
  ::close(options_fd);
  EXPECT_TRUE(log.text().ends_with(
      "- Options read. Processing pack...\n"
      "! Pack processing error: The output file would overwrite the options file: " +
      options + " is the file the options were read from\n" + "  These troubleshooting instructions might be useful: " +
      help_link("Troubleshooting-pack-processing-errors") + "\n"))
      << log.text();
  EXPECT_EQ(f.title_out.content(), "");  // released unchanged
}

TEST(RunWithOptions, ProcessingErrorLogsEveryQueuedNotificationFirst) {
  const std::string troubleshooting =
      "\nThese troubleshooting instructions might be useful: " + help_link("Troubleshooting-pack-processing-errors") +
      "\n";
  struct Case {
    ProcessingError error;
    std::string line;
  };
  // The first variant carries no detail and points to the messages above it; the second prints its
  // own detail and needs no such pointer.
  const Case cases[] = {
      {ProcessingError(ProcessingError::Variant::kPackFileProcessing, ""),
       "! Pack processing error: An error occurred while processing a pack file\n"
       "  Another error message with more information was emitted before. You might need to scroll up to see "
       "it.\n  These troubleshooting instructions might be useful: " +
           help_link("Troubleshooting-pack-processing-errors") + "\n"},
      {ProcessingError(ProcessingError::Variant::kInvalidFileGlobPattern, "error parsing glob '[a-': unclosed"),
       "! Pack processing error: Invalid file glob pattern: error parsing glob '[a-': unclosed\n"
       "  These troubleshooting instructions might be useful: " +
           help_link("Troubleshooting-pack-processing-errors") + "\n"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.dir.write("options.toml", "x");
    // More notifications than the channel holds, the last sent right
    // before run returns.
    RunFunction run = [&](PressleOptions, std::optional<StatusSender> sender) -> std::expected<void, ProcessingError> {
      // The numbers run from 0 to 99, so finding f99 right before the final error proves that the
      // queue was emptied first.
      for (int i = 0; i < 100; ++i) sender->send(PackFileProcessed{numbered(i), "Error", "broken", false});
      return std::unexpected(c.error);
    };
    testing::LogCapture log;
    EXPECT_EQ(run_with_options(f.dir.path().string() + "/options.toml", f.title(), f.services(run)), 128);
    const std::string text = log.text();
    EXPECT_TRUE(text.ends_with("! f99: broken\n" + c.line)) << text;
    // One hundred file errors plus the final one make 101, so a lost notification would show up
    // here.
    EXPECT_EQ(std::count(text.begin(), text.end(), '!'), 101);
  }
}

// Paths from the command line, the options and the pack reach the log with
// their control characters escaped, each line staying one line.
TEST(RunWithOptions, OutsideTextIsLoggedWithItsControlCharactersEscaped) {
  Fixture f;
  // Holds an escape, a bell, a newline and U+009B, a control character that takes two bytes in
  // UTF-8. It has no slash, so it can serve as a single file name.
  const std::string hostile = "\x1b]2;owned\x07\x1b[2J\nline\xC2\x9B";
  const std::string shown = "\\x1b]2;owned\\x07\\x1b[2J\\x0aline\\u{9b}";
  const std::string directory = f.dir.path().string();
  {
    testing::LogCapture log;
    EXPECT_EQ(run_with_options(directory + "/" + hostile + ".toml", f.title(), f.services(never_called())), 2);
    EXPECT_EQ(log.text(), "- Reading options from " + directory + "/" + shown + ".toml...\n! Couldn't read the " +
                              "options file from " + directory + "/" + shown +
                              ".toml: " + IoError::from_errno(ENOENT).text() + "\n");
  }
  f.dir.write("options.toml", "x");
  const OptionsSource source = directory + "/options.toml";
  {
    // Outside text arrives by three ways here: the file's path, its error message and the detail
    // of the final error.
    RunFunction run = [&](PressleOptions, std::optional<StatusSender> sender) -> std::expected<void, ProcessingError> {
      sender->send(PackFileProcessed{hostile, "Error", "I/O error for " + hostile, false});
      return std::unexpected(
          ProcessingError(ProcessingError::Variant::kInvalidFileGlobPattern, "error parsing glob '" + hostile + "'"));
    };
    testing::LogCapture log;
    EXPECT_EQ(run_with_options(source, f.title(), f.services(run)), 128);
    EXPECT_NE(log.text().find("! " + shown + ": I/O error for " + shown +
                              "\n! Pack processing error: Invalid file "
                              "glob pattern: error parsing glob '" +
                              shown + "'\n"),
              std::string::npos)
        << log.text();
  }
  {
    const std::string output = f.dir.write(hostile + ".zip", "zip");
    RunServices services =
        f.services([](PressleOptions, std::optional<StatusSender>) { return std::expected<void, ProcessingError>(); });
    // Replaces the fixture's parser so that the hostile name becomes the output path, which the
    // summary prints.
    services.parse_options = parser_with_output(output);
    testing::LogCapture log;
    EXPECT_EQ(run_with_options(source, f.title(), services), 0);
    const std::string text = log.text();
    EXPECT_NE(text.find("# " + directory + "/" + shown + ".zip generated, 0.000 MiB"), std::string::npos) << text;
    // Reading, options read and summary make three lines; a newline left raw in the name would
    // make a fourth.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  }
}

// Unlike a ProcessingError, a fault in the run gets no exit code here; it reaches the caller as
// the same InternalError, with what was queued before it already logged.
TEST(RunWithOptions, FaultOfTheRunIsRethrownAfterTheQueuedNotifications) {
  Fixture f;
  f.dir.write("options.toml", "x");
  RunFunction run = [](PressleOptions, std::optional<StatusSender> sender) -> std::expected<void, ProcessingError> {
    sender->send(Notice{"before the fault"});
    internal_error("broken invariant");
  };
  testing::LogCapture log;
  EXPECT_THROW(run_with_options(f.dir.path().string() + "/options.toml", f.title(), f.services(run)), InternalError);
  EXPECT_TRUE(log.text().ends_with("- before the fault\n")) << log.text();
}

}  // namespace
}  // namespace marrowkit::cli

/*
 * Runs status_task on a channel filled by the test and compares the counts, terminal titles, log
 * lines and end time it leaves behind. A Timeline says what is queued before the start and what
 * arrives later on the test clock; run_status_task plays it and gathers a Result. The task ends
 * when the channel closes, so each timeline must lead to a close. The log is not part of the
 * Result: a test that checks it opens a LogCapture before the run.
 */
#include "cli/status_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/tests/test_support.h"
#include "src/util/help_link.h"

namespace marrowkit::cli {
namespace {

using namespace std::chrono_literals;

PackFileProcessed file(std::string path, std::string status = "Optimized") {
  return {std::move(path), std::move(status), std::nullopt, false};
}
PackFileProcessed skipped(std::string path) {
  return {std::move(path), "Skipped", std::nullopt, true};
}
// The skip flag stays false, so a failed file still counts among the stored ones.
PackFileProcessed failed(std::string path, std::string error) {
  return {std::move(path), "Error", std::move(error), false};
}

// The titles written by a title on standard output, in order.
std::vector<std::string> titles(const std::string& bytes) {
  // Each title lies between a four-byte start sequence and a bell. With "ab" as the title, pos is
  // 0 and end is 6, so two bytes are taken from offset 4.
  std::vector<std::string> result;
  std::size_t pos = 0;
  while ((pos = bytes.find("\x1b]2;", pos)) != std::string::npos) {
    const std::size_t end = bytes.find('\x07', pos);
    result.push_back(bytes.substr(pos + 4, end - pos - 4));
    pos = end;
  }
  return result;
}

// One status task run: `queued` is sent before it starts; each timed event
// sends a notification (or, without one, closes the channel) when the test
// clock reaches its time.
struct Timeline {
  // Nothing receives until the task starts, so keep these within kStatusChannelCapacity.
  std::vector<StatusNotification> queued;
  // A timeline with events must finish with an empty one; otherwise the sender stays alive and the
  // task is never told to stop.
  std::vector<std::pair<std::chrono::milliseconds, std::optional<StatusNotification>>> events;
};

struct Result {
  PackFileCounts counts;
  std::vector<std::string> titles;
  std::chrono::milliseconds ended_at;
};

Result run_status_task(Timeline timeline) {
  auto [sender, receiver] = StatusChannel::make(kStatusChannelCapacity);
  // The optional lets a scheduled event destroy the sender at a chosen time, which is how the
  // channel is closed.
  std::optional<StatusSender> held(std::move(sender));
  for (StatusNotification& n : timeline.queued) held->send(std::move(n));
  testing::TestClock clock;
  for (auto& [at, notification] : timeline.events) {
    // The callback owns its notification and moves it out when it fires, hence mutable; held is
    // only referenced and must outlive the clock's events.
    clock.schedule(at, [&held, n = std::move(notification)]() mutable {
      if (n) {
        held->send(std::move(*n));
      } else {
        held.reset();
      }
    });
  }
  // With no event to do it later, the channel is closed now; what is already queued is still
  // delivered.
  if (timeline.events.empty()) held.reset();
  testing::MemoryFile out;
  TerminalTitle title(TitleChannel::kStdoutEscape, out.fd(), out.fd());
  title.next_phase();  // as the front end leaves it
  Result result;
  result.counts = status_task(std::move(receiver), std::move(title), clock);
  result.titles = titles(out.content());
  result.ended_at = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - testing::TestClock::start());
  return result;
}

TEST(StatusTask, TurnsTheSpinnerOncePerSecondOfSilenceAndAfterEachFile) {
  struct Case {
    const char* name;
    Timeline timeline;
    std::vector<std::string> titles;
  };
  const std::string spin1 = "Marrowkit - Optimizing [\\]";
  const std::string spin2 = "Marrowkit - Optimizing [|]";
  const std::string spin3 = "Marrowkit - Optimizing [/]";
  // Silence turns the spinner at 1, 2 and 3 s. A file at 500 ms turns it at once and moves the
  // next turn to 1500 ms, which a close at 1200 ms cuts off and one at 1600 ms does not. A notice
  // at 500 ms leaves the turn at 1000 ms in place. Finishing writes a title at the start, then at
  // 1 and 2 s.
  const Case cases[] = {
      {"3.5 s of silence", {{}, {{3500ms, std::nullopt}}}, {spin1, spin2, spin3}},
      {"a file re-arms the timer", {{}, {{500ms, file("a.json")}, {1200ms, std::nullopt}}}, {spin1}},
      {"a second after the file", {{}, {{500ms, file("a.json")}, {1600ms, std::nullopt}}}, {spin1, spin2}},
      {"a notice does not re-arm it", {{}, {{500ms, Notice{"n"}}, {1200ms, std::nullopt}}}, {spin1}},
      {"finishing blinks once a second",
       {{ZipFinishStarted{}}, {{2500ms, std::nullopt}}},
       {"Marrowkit - Finishing [ ]", "Marrowkit - Finishing [\xC2\xB7]", "Marrowkit - Finishing [ ]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    const Result result = run_status_task(c.timeline);
    EXPECT_EQ(result.titles, c.titles);
    // The task must end at the moment of closing, not at the next spinner turn.
    EXPECT_EQ(result.ended_at, c.timeline.events.back().first);
  }
}

TEST(StatusTask, CountsFilesAndLogsEachAtItsLevel) {
  testing::LogCapture log;
  Timeline timeline;
  for (int i = 0; i < 10; ++i) {
    const std::string path = "assets/f" + std::to_string(i) + ".json";
    // Files 3 and 7 are skipped and 5 fails, so ten are counted and eight stored.
    if (i == 3 || i == 7) {
      timeline.queued.push_back(skipped(path));
    } else if (i == 5) {
      timeline.queued.push_back(failed(path, "Format error: bad"));
    } else {
      timeline.queued.push_back(file(path, "Minified"));
    }
  }
  const Result result = run_status_task(std::move(timeline));
  EXPECT_EQ(result.counts, (PackFileCounts{10, 8}));
  EXPECT_EQ(result.titles.size(), 10u);  // one spin per file
  const std::string text = log.text();
  EXPECT_NE(text.find("> assets/f0.json: Minified\n"), std::string::npos);
  EXPECT_NE(text.find("* assets/f3.json: Skipped\n"), std::string::npos);
  EXPECT_NE(text.find("! assets/f5.json: Format error: bad\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
}

TEST(StatusTask, CountsAndSpinsWhenTraceIsFilteredOut) {
  testing::LogCapture log({}, "marrowkit=debug");
  // The trace line of a.png is filtered out, yet the file is still counted and turns the spinner;
  // the skipped file is logged as a warning and stays visible.
  const Result result = run_status_task({{file("a.png"), skipped("b.txt")}, {}});
  EXPECT_EQ(result.counts, (PackFileCounts{2, 1}));
  EXPECT_EQ(result.titles.size(), 2u);
  EXPECT_EQ(log.text(), "* b.txt: Skipped\n");
}

TEST(StatusTask, LogsNoticesAndWarningsWithTheirTexts) {
  testing::LogCapture log;
  // The braces and percent signs must come out unchanged, which shows that a notice is logged as
  // plain text and not used as a format string.
  run_status_task({{Notice{"Working around {} 100% {0} %s"}, Warning{PreviousZipUnusable{"bad end record"}},
                    ZipFinishStarted{}, Warning{LowEntropySystemId{}}, Warning{VolatileSystemId{}}},
                   {}});
  EXPECT_EQ(log.text(),
            "- Working around {} 100% {0} %s\n"
            "* The previous ZIP file could not be read. It will not be used to speed up processing. Was "
            "the file last modified by Marrowkit? Cause: bad end record\n"
            "- Finishing up ZIP file...\n"
            "* Used a low entropy system ID. The dates embedded in the result ZIP file, which reveal when "
            "it was generated, may be easier to decrypt. For more information about the topic, check out " +
                help_link("Low-entropy-system-ID-help") +
                "\n"
                "* Used a volatile system ID. You maybe should not reuse the result ZIP file, as unexpected "
                "results can occur after you use your device as usual. For more information about the "
                "topic, check out " +
                help_link("Volatile-system-ID-help") + "\n");
}

}  // namespace
}  // namespace marrowkit::cli

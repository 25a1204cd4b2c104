/*
 * Consumes the status channel in a single loop on the calling thread. Each pass waits until the
 * deadline, then dispatches a notification to the handle overload for its type, turns the spinner
 * on a timeout, or returns the counts once the channel is closed. StatusLoop keeps the title, the
 * deadline and the counts between passes.
 */
#include "cli/status_task.h"

#include <chrono>
#include <string>
#include <type_traits>
#include <variant>

#include "logging/log.h"
#include "src/util/help_link.h"
#include "src/util/utf8.h"

namespace marrowkit::cli {
namespace {

using logging::Level;
using namespace std::chrono_literals;

constexpr std::string_view kTarget = "marrowkit";

std::string warning_text(const ProcessingWarning& warning) {
  return std::visit(
      [](const auto& w) -> std::string {
        using W = std::decay_t<decltype(w)>;
        // The last branch names no type: an alternative added to ProcessingWarning would compile
        // and get the volatile system ID text until it has a branch of its own.
        if constexpr (std::is_same_v<W, PreviousZipUnusable>) {
          return "The previous ZIP file could not be read. It will not be used to speed up "
                 "processing. Was the file last modified by Marrowkit? Cause: " +
                 escape_control_characters(w.error);
        } else if constexpr (std::is_same_v<W, LowEntropySystemId>) {
          return "Used a low entropy system ID. The dates embedded in the result ZIP file, which "
                 "reveal when it was generated, may be easier to decrypt. For more information "
                 "about the topic, check out " +
                 help_link("Low-entropy-system-ID-help");
        } else {
          return "Used a volatile system ID. You maybe should not reuse the result ZIP file, as "
                 "unexpected results can occur after you use your device as usual. For more "
                 "information about the topic, check out " +
                 help_link("Volatile-system-ID-help");
        }
      },
      warning);
}

class StatusLoop {
 public:
  StatusLoop(TerminalTitle title, StatusClock& clock) : title_(std::move(title)), clock_(clock) {}

  PackFileCounts run(StatusReceiver& receiver) {
    rearm();
    while (true) {
      StatusChannel::Received received = clock_.receive_until(receiver, deadline_);
      if (auto* notification = std::get_if<StatusNotification>(&received)) {
        handle(*notification);
      } else if (std::holds_alternative<StatusChannel::Closed>(received)) {
        return counts_;
      } else {
        turn_spinner();
      }
    }
  }

 private:
  // Counts from the present time, not from the old deadline, so a late turn is not followed by a
  // burst of turns catching up.
  void rearm() {
    deadline_ = clock_.now() + 1s;
  }

  // Runs for processed files and timeouts only. Notices, warnings and the start of finishing leave
  // the deadline as it is, so they do not delay the next turn.
  void turn_spinner() {
    title_.spin();
    title_.apply();
    rearm();
  }

  // Each alternative needs its own handle overload. One without it would convert back to
  // StatusNotification, select this method again and recurse without end.
  void handle(const StatusNotification& notification) {
    std::visit([this](const auto& n) { handle(n); }, notification);
  }

  void handle(const PackFileProcessed& file) {
    // An error outranks skipped when the level is chosen.
    const Level level = file.error ? Level::kError : file.skipped ? Level::kWarn : Level::kTrace;
    // The path comes from the pack's file names and the error may quote it.
    logging::log(level, kTarget, [&] {
      return escape_control_characters(file.path) + ": " +
             escape_control_characters(file.error ? *file.error : file.status);
    });
    // Ten files of which two were skipped and one other failed give 10 pack files and 8 stored.
    ++counts_.pack_files;
    if (!file.skipped) ++counts_.stored_pack_files;
    turn_spinner();
  }

  void handle(const ZipFinishStarted&) {
    logging::log(Level::kInfo, kTarget, [] { return std::string("Finishing up ZIP file..."); });
    // Moves the title to the finishing states; later timeouts then alternate between those two.
    title_.next_phase();
    title_.apply();
  }

  void handle(const Notice& notice) {
    logging::log(Level::kInfo, kTarget, [&] { return notice.text; });
  }

  void handle(const Warning& warning) {
    logging::log(Level::kWarn, kTarget, [&] { return warning_text(warning.warning); });
  }

  TerminalTitle title_;
  // Not owned; the clock must outlive the loop.
  StatusClock& clock_;
  StatusClock::TimePoint deadline_{};
  PackFileCounts counts_;
};

}  // namespace

PackFileCounts status_task(StatusReceiver receiver, TerminalTitle title, StatusClock& clock) {
  return StatusLoop(std::move(title), clock).run(receiver);
}

}  // namespace marrowkit::cli

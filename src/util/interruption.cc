/*
 * Keeps one process-wide list of files to delete and one output state behind a single mutex. A
 * guard holds that mutex for its whole life, so its methods use the state without locking again.
 * The takeover locks the same mutex, unlinks the listed files and passes the lock to its caller,
 * which keeps later guards waiting.
 */
#include "src/util/interruption.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace marrowkit {
namespace {

// Everything below is guarded by the mutex.
struct InterruptionState {
  std::mutex mutex;
  std::vector<std::string> files_to_remove;
  OutputState output_state = OutputState::kUntouched;
};

InterruptionState& state() {
  // Never destroyed: a guard may be taken while the process exits.
  static InterruptionState* const instance = new InterruptionState();
  return *instance;
}

}  // namespace

InterruptionGuard::InterruptionGuard() : lock_(state().mutex) {}

void InterruptionGuard::remove_on_interruption(const std::filesystem::path& path) {
  state().files_to_remove.push_back(path.native());
}

void InterruptionGuard::forget(const std::filesystem::path& path) {
  std::vector<std::string>& files = state().files_to_remove;
  // Erases one entry at most: a path registered twice stays listed once, and an unknown path
  // changes nothing.
  if (const auto found = std::ranges::find(files, path.native()); found != files.end()) files.erase(found);
}

void InterruptionGuard::set_output_state(OutputState output_state) {
  state().output_state = output_state;
}

InterruptionTakeover take_over_for_interruption() {
  std::unique_lock lock(state().mutex);
  for (const std::string& file : state().files_to_remove) ::unlink(file.c_str());
  state().files_to_remove.clear();
  return InterruptionTakeover(std::move(lock), state().output_state);
}

}  // namespace marrowkit

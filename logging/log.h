// The logging facade: levels, a target string per record, and one
// process-wide sink that the program installs. Until a sink is installed
// every record is dropped, and a record's message is built only when the
// sink lets its level and target through.
//
// Thread-safe: records may come from any thread; the sink serializes.
#ifndef MARROWKIT_LOGGING_LOG_H_
#define MARROWKIT_LOGGING_LOG_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace marrowkit::logging {

// Ordered from most to least severe; a filter letting a level through lets
// every more severe level through too.
enum class Level : std::uint8_t { kError = 1, kWarn, kInfo, kDebug, kTrace };

class Sink {
 public:
  virtual ~Sink() = default;
  // Whether a record of `level` under `target` would be written.
  virtual bool enabled(Level level, std::string_view target) const = 0;
  // Writes one record. Called only after enabled() answered true.
  virtual void write(Level level, std::string_view target, std::string_view message) = 0;
};

// Installs the process-wide sink. Only the first call takes effect; later
// calls return false and drop their sink.
bool install_sink(std::unique_ptr<Sink> sink);

// The installed sink, or nullptr.
Sink* installed_sink();

inline bool enabled(Level level, std::string_view target) {
  Sink* sink = installed_sink();
  return sink != nullptr && sink->enabled(level, target);
}

// Logs the message that `build()` returns, calling it only when the record
// would be written.
template <typename Build>
void log(Level level, std::string_view target, Build&& build) {
  Sink* sink = installed_sink();
  if (sink != nullptr && sink->enabled(level, target)) {
    const std::string message = std::forward<Build>(build)();
    sink->write(level, target, message);
  }
}

}  // namespace marrowkit::logging

#endif  // MARROWKIT_LOGGING_LOG_H_

// What processing tells the front end while a pack is processed. The
// library never logs; everything a user should learn travels as a
// StatusNotification over one bounded channel of capacity 64.
#ifndef MARROWKIT_SRC_DRIVER_STATUS_NOTIFICATION_H_
#define MARROWKIT_SRC_DRIVER_STATUS_NOTIFICATION_H_

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "src/util/bounded_channel.h"

namespace marrowkit {

struct PreviousZipUnusable {
  // The previous-ZIP reader's error text.
  std::string error;
  friend bool operator==(const PreviousZipUnusable&, const PreviousZipUnusable&) = default;
};
struct LowEntropySystemId {
  friend bool operator==(const LowEntropySystemId&, const LowEntropySystemId&) = default;
};
struct VolatileSystemId {
  friend bool operator==(const VolatileSystemId&, const VolatileSystemId&) = default;
};
using ProcessingWarning = std::variant<PreviousZipUnusable, LowEntropySystemId, VolatileSystemId>;

// One walked pack file (or one failed directory entry) is done.
struct PackFileProcessed {
  // The ZIP entry name, the relative path, or "-" for a directory scan error.
  std::string path;
  std::string status;
  // Present exactly when the file failed.
  std::optional<std::string> error;
  // True only for the status "Skipped".
  bool skipped = false;
  friend bool operator==(const PackFileProcessed&, const PackFileProcessed&) = default;
};
struct ZipFinishStarted {
  friend bool operator==(const ZipFinishStarted&, const ZipFinishStarted&) = default;
};
struct Notice {
  std::string text;
  friend bool operator==(const Notice&, const Notice&) = default;
};
struct Warning {
  ProcessingWarning warning;
  friend bool operator==(const Warning&, const Warning&) = default;
};

using StatusNotification = std::variant<PackFileProcessed, ZipFinishStarted, Notice, Warning>;

inline constexpr std::size_t kStatusChannelCapacity = 64;
using StatusChannel = BoundedChannel<StatusNotification>;
using StatusSender = StatusChannel::Sender;
using StatusReceiver = StatusChannel::Receiver;

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_STATUS_NOTIFICATION_H_

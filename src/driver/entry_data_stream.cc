/*
 * Hands out the pending item first, then polls the source until its end or first error.
 */
#include "src/driver/entry_data_stream.h"

namespace marrowkit {

std::optional<PackFileItem> EntryDataStream::next() {
  std::optional<PackFileItem> item;
  if (pending_) {
    item = std::move(pending_);
    // A moved-from optional still holds a value, so without this the next call would return the
    // emptied item again.
    pending_.reset();
  } else if (!ended_) {
    item = source_.next();
  }
  if (!item) {
    ended_ = true;
    return std::nullopt;
  }
  if (auto* error = std::get_if<PackFileError>(&*item)) {
    error_ = std::move(*error);
    ended_ = true;
    return std::nullopt;
  }
  return item;
}

}  // namespace marrowkit

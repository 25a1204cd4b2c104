// EntryDataStream: the data a pack file's entry is made of, as the ZIP
// writer consumes it: the chunks of a kind's stream in order, starting
// with an item already taken from it, up to the stream's end or its first
// error item. The stream then ends, and the error is kept for the caller,
// who reports it as the file's error.
#ifndef MARROWKIT_SRC_DRIVER_ENTRY_DATA_STREAM_H_
#define MARROWKIT_SRC_DRIVER_ENTRY_DATA_STREAM_H_

#include <optional>

#include "src/pack_file/pack_file.h"

namespace marrowkit {

class EntryDataStream : public PackFileStream {
 public:
  // `first`: the item already taken from `source` (nullopt when `source`
  // had already ended).
  EntryDataStream(PackFileStream& source, std::optional<PackFileItem> first)
      : source_(source), pending_(std::move(first)), ended_(!pending_.has_value()) {}

  // Chunks only; never polls `source` again after its end or error.
  std::optional<PackFileItem> next() override;

  // The error item that ended the data, if one did.
  const std::optional<PackFileError>& error() const { return error_; }

 private:
  PackFileStream& source_;
  std::optional<PackFileItem> pending_;
  bool ended_;
  std::optional<PackFileError> error_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_ENTRY_DATA_STREAM_H_

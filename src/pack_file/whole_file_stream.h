// WholeFileStream: the stream of a kind that works on a file as a whole.
//
// Its first next() reads the file to its end into one buffer and gives the
// one item that the kind makes of it; every later next() ends the stream.
// The reader is released as soon as the file is read, whether or not the
// read succeeded.
//
// The buffer is reserved at the file's size hint, but never at more than
// kMaximumReservation: a correct hint never makes the buffer grow (see
// read_to_end), and a wrong one cannot reserve absurd amounts up front; a
// larger file grows the buffer as it is read.
#ifndef MARROWKIT_SRC_PACK_FILE_WHOLE_FILE_STREAM_H_
#define MARROWKIT_SRC_PACK_FILE_WHOLE_FILE_STREAM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "src/pack_file/pack_file.h"
#include "src/util/byte_reader.h"
#include "src/util/io_error.h"

namespace marrowkit {

class WholeFileStream : public PackFileStream {
 public:
  static constexpr std::uint64_t kMaximumReservation = std::uint64_t{1} << 30;

  std::optional<PackFileItem> next() final;

 protected:
  WholeFileStream(std::unique_ptr<ByteReader> reader, std::uint64_t size_hint)
      : reader_(std::move(reader)), size_hint_(size_hint) {}

  std::uint64_t size_hint() const {
    return size_hint_;
  }

  // Runs before the file is read: an item here is the stream's one item,
  // and the file is not read.
  virtual std::optional<PackFileItem> before_reading() {
    return std::nullopt;
  }
  // The stream's one item, made from the whole file.
  virtual PackFileItem process(std::vector<std::uint8_t> content) = 0;
  // The stream's one item when the read failed: the kind's error for it.
  virtual PackFileItem read_error(IoError error) = 0;

 private:
  std::unique_ptr<ByteReader> reader_;
  std::uint64_t size_hint_;
  bool done_ = false;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_WHOLE_FILE_STREAM_H_

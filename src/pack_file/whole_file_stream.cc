/*
 * Turns the first next() into a fixed sequence: before_reading, the read, then read_error or
 * process.
 */
#include "src/pack_file/whole_file_stream.h"

#include <algorithm>
#include <utility>

#include "src/util/file_io.h"

namespace marrowkit {

std::optional<PackFileItem> WholeFileStream::next() {
  if (done_) return std::nullopt;
  done_ = true;
  std::unique_ptr<ByteReader> reader = std::move(reader_);
  if (auto item = before_reading()) return item;
  std::vector<std::uint8_t> content;
  // The minimum is taken in 64 bits, so the cast sees at most 2^30.
  content.reserve(static_cast<std::size_t>(std::min(size_hint_, kMaximumReservation)));
  auto read = read_to_end(*reader, content);
  reader.reset();
  if (!read) return read_error(std::move(read.error()));
  return process(std::move(content));
}

}  // namespace marrowkit

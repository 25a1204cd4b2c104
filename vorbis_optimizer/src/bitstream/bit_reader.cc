/*
 * Holds the out-of-line parts of BitReader: the mapping of its errors to I/O errors, and the load
 * peek() falls back on near the end of the data.
 */
#include "vorbis_optimizer/src/bitstream/bit_reader.h"

namespace sablewren {

marrowkit::IoError to_io_error(BitReadError error) {
  if (error == BitReadError::kEndOfData) {
    return marrowkit::IoError::custom(marrowkit::IoErrorKind::kUnexpectedEof, "unexpected end of data");
  }
  return marrowkit::IoError::custom(marrowkit::IoErrorKind::kInvalidInput, "cannot read more than 32 bits at once");
}

std::uint64_t BitReader::tail_window(std::size_t byte) const {
  std::uint64_t window = 0;
  // At most seven bytes remain, so shifts stop at 48; positions past the end read as zero.
  for (std::size_t i = byte; i < data_.size(); ++i) window |= static_cast<std::uint64_t>(data_[i]) << (8 * (i - byte));
  return window;
}

}  // namespace sablewren

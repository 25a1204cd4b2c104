/*
 * Holds the parts of BitWriter outside its inline write path: the closing flush and the width
 * failure.
 */
#include "vorbis_optimizer/src/bitstream/bit_writer.h"

#include <string>

#include "src/util/internal_error.h"

namespace sablewren {

void BitWriter::too_wide(unsigned width) {
  marrowkit::internal_error("Bit writer asked to write " + std::to_string(width) + " bits at once");
}

void BitWriter::finish() {
  // Rounds up to whole bytes: 13 pending bits give two bytes.
  for (; pending_bits_ > 0; pending_bits_ = pending_bits_ > 8 ? pending_bits_ - 8 : 0) {
    out_.push_back(static_cast<std::uint8_t>(pending_));
    pending_ >>= 8;
  }
  pending_ = 0;
  pending_bits_ = 0;
}

}  // namespace sablewren

// BitWriter: appends values of 0 to 32 bits to a byte vector, least
// significant bit first, the bit order of Vorbis packets. finish() pads
// the last byte with zero bits. Writing to memory cannot fail; a width
// above 32 is a broken invariant of the caller.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_BITSTREAM_BIT_WRITER_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_BITSTREAM_BIT_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sablewren {

class BitWriter {
 public:
  // Appends to `out`, after what it already holds; `out` must outlive the
  // writer and not be changed by anyone else until finish().
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out), start_bits_(out.size() * 8) {}

  // The low `width` bits of `value`; higher bits of `value` are ignored.
  void write(std::uint32_t value, unsigned width) {
    if (width > 32) too_wide(width);
    pending_ |= (value & ((std::uint64_t{1} << width) - 1)) << pending_bits_;
    pending_bits_ += width;
    if (pending_bits_ >= 32) {
      const auto word = static_cast<std::uint32_t>(pending_);
      const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                     static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
      out_.insert(out_.end(), bytes, bytes + 4);
      pending_ >>= 32;
      pending_bits_ -= 32;
    }
  }
  void write_bit(bool bit) {
    write(bit ? 1u : 0u, 1);
  }

  // Bits written by this writer so far.
  std::size_t bits_written() const {
    return out_.size() * 8 - start_bits_ + pending_bits_;
  }

  // Writes the pending bits, the last byte padded with zero bits.
  void finish();

 private:
  [[noreturn]] static void too_wide(unsigned width);

  std::vector<std::uint8_t>& out_;
  std::size_t start_bits_;
  std::uint64_t pending_ = 0;
  unsigned pending_bits_ = 0;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_BITSTREAM_BIT_WRITER_H_

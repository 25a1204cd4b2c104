// BitReader: reads unsigned values of 0 to 32 bits from a byte span, least
// significant bit of each byte first (the bit order of Vorbis packets).
//
// A failed read leaves the position where it was and says why: the data
// ran out (BitReadError::kEndOfData), or the request itself was invalid
// (more than 32 bits). The reader borrows the bytes; they must outlive it.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_BITSTREAM_BIT_READER_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_BITSTREAM_BIT_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>

#include "src/util/io_error.h"

namespace sablewren {

enum class BitReadError : std::uint8_t {
  // Fewer bits were left than asked for.
  kEndOfData,
  // More than 32 bits were asked for at once.
  kTooWide,
};

// The I/O error of a failed read: kind kUnexpectedEof for kEndOfData,
// kInvalidInput otherwise.
marrowkit::IoError to_io_error(BitReadError error);

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> data) : data_(data), bits_(data.size() * 8) {}

  // The next `width` bits (0 to 32) as a number whose least significant
  // bit is the first bit read.
  std::expected<std::uint32_t, BitReadError> read(unsigned width) {
    if (width > 32) return std::unexpected(BitReadError::kTooWide);
    if (bits_ - position_ < width) return std::unexpected(BitReadError::kEndOfData);
    if (width == 0) return 0u;
    const std::uint32_t value = peek(width);
    position_ += width;
    return value;
  }

  std::expected<bool, BitReadError> read_bit() {
    if (position_ == bits_) return std::unexpected(BitReadError::kEndOfData);
    const bool bit = ((data_[position_ >> 3] >> (position_ & 7)) & 1) != 0;
    ++position_;
    return bit;
  }

  // The next `width` (1 to 32) bits without moving on; at least that many
  // must be left.
  std::uint32_t peek(unsigned width) const {
    const std::size_t byte = position_ >> 3;
    std::uint64_t window;
    if (data_.size() - byte >= 8) {
      std::memcpy(&window, data_.data() + byte, 8);
      if constexpr (std::endian::native == std::endian::big) window = std::byteswap(window);
    } else {
      window = tail_window(byte);
    }
    return static_cast<std::uint32_t>((window >> (position_ & 7)) & ((std::uint64_t{1} << width) - 1));
  }
  // Moves on by `bits`, at most bits_left().
  void skip(std::size_t bits) {
    position_ += bits;
  }

  std::size_t bit_position() const {
    return position_;
  }
  std::size_t bits_left() const {
    return bits_ - position_;
  }

 private:
  // The bytes from `byte` to the end (fewer than 8), little-endian.
  std::uint64_t tail_window(std::size_t byte) const;

  std::span<const std::uint8_t> data_;
  std::size_t bits_;
  std::size_t position_ = 0;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_BITSTREAM_BIT_READER_H_

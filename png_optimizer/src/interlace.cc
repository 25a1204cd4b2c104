/*
 * Converts image data between plain rows and the seven Adam7 passes, in both directions.
 * Interlacing sends each pixel to the bit sequence of its pass and then joins the seven sequences;
 * deinterlacing walks the pass lines and places each pixel by the pass's start and step. kPassOf
 * and kPasses describe the same pattern from the two sides, so a change to one must be matched in
 * the other.
 */
#include "png_optimizer/src/interlace.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "png_optimizer/src/png/scan_lines.h"

namespace ferncrest {
namespace {

// The Adam7 pass (1 to 7) of each (row mod 8, column mod 8).
constexpr std::array<std::array<std::uint8_t, 8>, 8> kPassOf = {{
    {1, 6, 4, 6, 2, 6, 4, 6},
    {7, 7, 7, 7, 7, 7, 7, 7},
    {5, 6, 5, 6, 5, 6, 5, 6},
    {7, 7, 7, 7, 7, 7, 7, 7},
    {3, 6, 4, 6, 3, 6, 4, 6},
    {7, 7, 7, 7, 7, 7, 7, 7},
    {5, 6, 5, 6, 5, 6, 5, 6},
    {7, 7, 7, 7, 7, 7, 7, 7},
}};

// Where a pass starts and how far apart its rows and columns lie. Pass 4 starts at row 0, column 2
// with steps of 4, so it takes columns 2, 6, 10 of rows 0, 4, 8.
struct PassGeometry {
  std::uint32_t first_row;
  std::uint32_t first_column;
  std::uint32_t row_step;
  std::uint32_t column_step;
};
// Indexed by pass number; entry 0 unused.
constexpr std::array<PassGeometry, 8> kPasses = {{
    {0, 0, 0, 0},
    {0, 0, 8, 8},
    {0, 4, 8, 8},
    {4, 0, 8, 4},
    {0, 2, 4, 4},
    {2, 0, 4, 2},
    {0, 1, 2, 2},
    {1, 0, 2, 1},
}};

// A growing sequence of bits, most significant bit of each byte first.
class BitSequence {
 public:
  void append_bits(std::span<const std::uint8_t> source, std::size_t first_bit, std::size_t count) {
    // Whole bytes can be copied only if source and destination both sit on a byte boundary;
    // otherwise the bits go one at a time.
    if (bits_ % 8 == 0 && first_bit % 8 == 0 && count % 8 == 0) {
      const auto begin = source.begin() + static_cast<std::ptrdiff_t>(first_bit / 8);
      bytes_.insert(bytes_.end(), begin, begin + static_cast<std::ptrdiff_t>(count / 8));
      bits_ += count;
      return;
    }
    for (std::size_t i = first_bit; i < first_bit + count; ++i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      const unsigned bit = (unsigned{source[i / 8]} >> (7 - i % 8)) & 1u;
      bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | bit << (7 - bits_ % 8));
      ++bits_;
    }
  }
  // Zero bits up to the next byte boundary.
  void pad_to_byte() {
    // Fresh bytes start as 0, so the skipped bits are already zero and moving the count is enough.
    bits_ = bytes_.size() * 8;
  }
  const std::vector<std::uint8_t>& bytes() const {
    return bytes_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t bits_ = 0;
};

// Copies `count` bits from `source` at `from` to `target` at `to`,
// most significant bit first.
void copy_bits(std::span<const std::uint8_t> source, std::size_t from, std::span<std::uint8_t> target, std::size_t to,
               std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned bit = (unsigned{source[(from + i) / 8]} >> (7 - (from + i) % 8)) & 1u;
    const std::size_t t = to + i;
    const auto shift = static_cast<unsigned>(7 - t % 8);
    target[t / 8] = static_cast<std::uint8_t>((target[t / 8] & ~(1u << shift)) | bit << shift);
  }
}

}  // namespace

SharedImage interlace_adam7(const ImageData& image) {
  const std::size_t bpp = bits_per_pixel(image);
  // Indexed by pass number; entry 0 stays empty.
  std::array<BitSequence, 8> passes;
  std::uint32_t row_number = 0;
  for_each_scan_line(image, [&](std::span<const std::uint8_t> row, const ScanLineRange& range) {
    const std::array<std::uint8_t, 8>& pass_of = kPassOf[row_number % 8];
    for (std::uint32_t x = 0; x < range.pixels; ++x) passes[pass_of[x % 8]].append_bits(row, x * bpp, bpp);
    // Each pass row must start on a byte boundary. A pass with no pixel in this row is already
    // aligned, so padding it changes nothing.
    for (BitSequence& pass : passes) pass.pad_to_byte();
    ++row_number;
  });
  std::vector<std::uint8_t> data;
  data.reserve(image.data.size() + 7 * image.height);
  for (std::size_t pass = 1; pass <= 7; ++pass) {
    data.insert(data.end(), passes[pass].bytes().begin(), passes[pass].bytes().end());
  }
  return make_image(image.color_type, image.width, image.height, InterlaceMode::kAdam7, image.bit_depth,
                    std::move(data));
}

SharedImage deinterlace_adam7(const ImageData& image) {
  const std::size_t bpp = bits_per_pixel(image);
  // Rounds up to whole bytes: 5 pixels of 4 bits take 20 bits, so 3 bytes. Unused bits at the row
  // end stay 0 from the zero-filled buffer.
  const std::size_t row_length = (std::size_t{image.width} * bpp + 7) / 8;
  std::vector<std::uint8_t> data(row_length * image.height);
  const std::span<std::uint8_t> out(data);
  // No pass has number 0, so the first line sets the starting row. The lines must come pass by
  // pass, top to bottom, because the output row is only counted along.
  std::uint8_t pass = 0;
  std::uint32_t output_row = 0;
  for_each_scan_line(image, [&](std::span<const std::uint8_t> line, const ScanLineRange& range) {
    if (range.pass != pass) {
      pass = range.pass.value_or(1);
      output_row = kPasses[pass].first_row;
    }
    if (output_row >= image.height) return;
    const PassGeometry& geometry = kPasses[pass];
    const std::span<std::uint8_t> target = out.subspan(output_row * row_length, row_length);
    for (std::uint32_t i = 0; i < range.pixels; ++i) {
      // Pixel 3 of pass 4 goes to column 2 + 3 x 4 = 14.
      const std::size_t column = geometry.first_column + std::size_t{i} * geometry.column_step;
      if (bpp % 8 == 0) {
        const std::size_t bytes = bpp / 8;
        std::copy_n(line.begin() + static_cast<std::ptrdiff_t>(i * bytes), bytes,
                    target.begin() + static_cast<std::ptrdiff_t>(column * bytes));
      } else {
        copy_bits(line, i * bpp, target, column * bpp, bpp);
      }
    }
    output_row += geometry.row_step;
  });
  return make_image(image.color_type, image.width, image.height, InterlaceMode::kNonInterlaced, image.bit_depth,
                    std::move(data));
}

}  // namespace ferncrest

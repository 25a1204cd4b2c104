/*
 * Turns one image row into its filter-type byte followed by residuals modulo 256.
 * FilteredRow::filter checks the lengths, optionally recolours transparent pixels in its own copy,
 * then filters whichever row resulted. Its row span tells later calls which of the two that was,
 * and keep_row uses this to decide whether a buffer has to change hands. The row below must be
 * filtered against the row as returned here, because a decoder rebuilds rewritten colours and not
 * the input's.
 */
#include "png_optimizer/src/row_filter.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "src/util/internal_error.h"

namespace ferncrest {
namespace {

// Written without branches so that the compiler can vectorize the Paeth
// filter, whose inputs are all unfiltered bytes.
inline std::uint8_t paeth_predictor(std::uint8_t left, std::uint8_t above, std::uint8_t upper_left) {
  const int a = left;
  const int b = above;
  const int c = upper_left;
  // With p = a + b - c, these are the distances |p - a|, |p - b| and |p - c|. Left 10, above 50
  // and upper left 30 give 20, 20 and 0, so upper left is predicted.
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  // Ties go to left, then above, then upper left. PNG decoders use this order, so changing a
  // comparison would corrupt the decoded row.
  const int not_left = pb <= pc ? b : c;
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : not_left);
}

// Guards the unchecked indexing below: the loops read the previous row at every index of the
// current one, and the first pixel is handled as bpp whole bytes.
void check_row(std::size_t bpp, std::size_t row_size, std::size_t previous_size) {
  if (row_size < bpp) marrowkit::internal_error("assertion failed: data.len() >= bpp");
  if (row_size != previous_size) {
    marrowkit::internal_error("assertion failed: row length " + std::to_string(row_size) +
                              " differs from previous row length " + std::to_string(previous_size));
  }
}

// Gives the colour bytes of each fully transparent pixel the value that
// the filter predicts for them, left to right, so a pixel sees the
// rewritten colour of the one before it.
void rewrite_transparent_pixels(std::uint8_t type, RowLayout layout, std::span<std::uint8_t> row,
                                std::span<const std::uint8_t> previous) {
  const std::size_t bpp = layout.bytes_per_pixel;
  const std::size_t alpha_bytes = layout.alpha_bytes;
  const std::size_t color_bytes = bpp - alpha_bytes;
  // Without colour bytes there is nothing to rewrite, since alpha has to stay.
  if (color_bytes == 0) return;
  const std::size_t pixels = row.size() / bpp;
  auto transparent = [&](std::size_t k) {
    const std::uint8_t* alpha = &row[k * bpp + color_bytes];
    return std::all_of(alpha, alpha + alpha_bytes, [](std::uint8_t byte) { return byte == 0; });
  };
  for (std::size_t k = 0; k < pixels; ++k) {
    if (!transparent(k)) continue;
    // Wraps around for pixel 0, which the next branch replaces before it is used.
    std::size_t reference = k - 1;
    if (k == 0) {
      reference = 0;
      // Pixel 0 has no left neighbour, so it borrows from the first pixel that is not transparent.
      // Under Sub a leading transparent run then takes that colour, and the colour residuals after
      // pixel 0 are 0 up to and including that pixel. If all are transparent, the reference stays
      // pixel 0 itself.
      for (std::size_t other = 0; other < pixels; ++other) {
        if (!transparent(other)) {
          reference = other;
          break;
        }
      }
    }
    std::uint8_t* pixel = &row[k * bpp];
    for (std::size_t j = 0; j < color_bytes; ++j) {
      const std::uint8_t above = previous[k * bpp + j];
      switch (type) {
        case kFilterSub:
          pixel[j] = row[reference * bpp + j];
          break;
        case kFilterUp:
          pixel[j] = above;
          break;
        case kFilterAverage:
          // Left counts as 0 for pixel 0. Elsewhere the sum may reach 510 and is halved before
          // narrowing: 250 and 240 give 245.
          pixel[j] = k == 0 ? static_cast<std::uint8_t>(above / 2)
                            : static_cast<std::uint8_t>((unsigned{row[(k - 1) * bpp + j]} + above) / 2);
          break;
        case kFilterPaeth:
          // The filter predicts the byte above here, so the residual is 0 only when above is the
          // smaller. Reference 200 under above 250 stores 200, with residual 206.
          pixel[j] = k == 0 ? std::min(row[reference * bpp + j], above)
                            : paeth_predictor(row[(k - 1) * bpp + j], above, previous[(k - 1) * bpp + j]);
          break;
        default:
          break;
      }
    }
  }
}

// out[0] = type, out[1..] = the filtered row.
void filter_bytes(std::uint8_t type, std::size_t bpp, std::span<const std::uint8_t> row,
                  std::span<const std::uint8_t> previous, std::vector<std::uint8_t>& out) {
  const std::size_t n = row.size();
  out.resize(n + 1);
  out[0] = type;
  std::uint8_t* dst = out.data() + 1;
  const std::uint8_t* cur = row.data();
  const std::uint8_t* up = previous.data();
  const std::size_t lead = std::min(bpp, n);
  switch (type) {
    case kFilterNone:
      std::copy_n(cur, n, dst);
      break;
    case kFilterSub:
      std::copy_n(cur, lead, dst);
      // The cast wraps modulo 256, which decoding undoes: 7 after 200 is stored as 63.
      for (std::size_t i = bpp; i < n; ++i) dst[i] = static_cast<std::uint8_t>(cur[i] - cur[i - bpp]);
      break;
    case kFilterUp:
      for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(cur[i] - up[i]);
      break;
    case kFilterAverage:
      // The first pixel has no left neighbour, so only half of the byte above is subtracted.
      for (std::size_t i = 0; i < lead; ++i) dst[i] = static_cast<std::uint8_t>(cur[i] - up[i] / 2);
      for (std::size_t i = bpp; i < n; ++i) {
        dst[i] = static_cast<std::uint8_t>(cur[i] - (unsigned{cur[i - bpp]} + up[i]) / 2);
      }
      break;
    case kFilterPaeth:
      // With left and upper left 0 the predictor is the byte above.
      for (std::size_t i = 0; i < lead; ++i) dst[i] = static_cast<std::uint8_t>(cur[i] - up[i]);
      for (std::size_t i = bpp; i < n; ++i) {
        dst[i] = static_cast<std::uint8_t>(cur[i] - paeth_predictor(cur[i - bpp], up[i], up[i - bpp]));
      }
      break;
    default:
      marrowkit::internal_error("filter type above 4");
  }
}

}  // namespace

void FilteredRow::filter(std::uint8_t type, RowLayout layout, std::span<const std::uint8_t> row,
                         std::span<const std::uint8_t> previous) {
  check_row(layout.bytes_per_pixel, row.size(), previous.size());
  row_ = row;
  // None predicts nothing, so a rewrite could not shrink its residuals and the caller's row is
  // used directly.
  if (layout.alpha_bytes > 0 && type != kFilterNone) {
    rewritten_.assign(row.begin(), row.end());
    rewrite_transparent_pixels(type, layout, rewritten_, previous);
    // Must follow the assign, which may reallocate the buffer this span points into.
    row_ = rewritten_;
  }
  filter_bytes(type, layout.bytes_per_pixel, row_, previous, bytes_);
}

std::span<const std::uint8_t> FilteredRow::keep_row(std::vector<std::uint8_t>& storage) {
  // Equal pointers mean the last filter() made a rewritten copy. Otherwise the row belongs to the
  // caller and `storage` is left alone.
  if (row_.data() != rewritten_.data()) return row_;
  // Swapping exchanges buffers without moving bytes, so row_ stays valid and now points into
  // `storage`. The buffer `storage` held before is overwritten by the next rewrite, so spans into
  // it must no longer be in use.
  std::swap(storage, rewritten_);
  return storage;
}

}  // namespace ferncrest

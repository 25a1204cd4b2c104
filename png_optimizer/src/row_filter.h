// One image row filtered with one PNG filter type (filter method 0).
//
// With rewriting, the colour of each fully transparent pixel first
// becomes what the filter predicts for it, so its residuals compress
// better; alpha is never changed, so the decoded image differs only in
// the colour of pixels nobody can see.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_ROW_FILTER_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_ROW_FILTER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ferncrest {

// PNG filter types.
inline constexpr std::uint8_t kFilterNone = 0;
inline constexpr std::uint8_t kFilterSub = 1;
inline constexpr std::uint8_t kFilterUp = 2;
inline constexpr std::uint8_t kFilterAverage = 3;
inline constexpr std::uint8_t kFilterPaeth = 4;

// How an image's rows are filtered: the look-back distance, and the
// trailing alpha bytes of each pixel (0: transparent pixels are not
// rewritten).
struct RowLayout {
  std::size_t bytes_per_pixel = 1;
  std::size_t alpha_bytes = 0;
};

// A row filtered with one type. Filtering again reuses the buffers, so one
// object serves every row and candidate type of an image.
class FilteredRow {
 public:
  FilteredRow() = default;
  // A copy's row() would still point into the original.
  FilteredRow(const FilteredRow&) = delete;
  FilteredRow& operator=(const FilteredRow&) = delete;
  FilteredRow(FilteredRow&&) = default;
  FilteredRow& operator=(FilteredRow&&) = default;

  // Filters `row` against `previous` (same length; zeros for a first row)
  // with `type` (0 to 4). When the layout has alpha bytes and the type is
  // not None, the fully transparent pixels are rewritten first, in a copy
  // of the row that this object keeps. A row shorter than one pixel or a
  // previous row of another length is an internal error.
  void filter(std::uint8_t type, RowLayout layout, std::span<const std::uint8_t> row,
              std::span<const std::uint8_t> previous);

  // The filter-type byte, then the filtered bytes.
  std::span<const std::uint8_t> bytes() const {
    return bytes_;
  }
  // The row as it was filtered: the `row` passed in, or its rewritten
  // copy; the previous row of the row below. Valid while that `row` is and
  // until the next filter(); moving the object keeps it valid.
  std::span<const std::uint8_t> row() const {
    return row_;
  }

  // Hands row() over to be kept past the next filter(): a rewritten copy
  // moves into `storage`, whose old buffer this object reuses. Returns
  // the row, valid while `storage` keeps it (or while the `row` passed in
  // lives).
  std::span<const std::uint8_t> keep_row(std::vector<std::uint8_t>& storage);

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> rewritten_;
  std::span<const std::uint8_t> row_;
};

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_ROW_FILTER_H_

// LineNumber: the 1-based number of a line in a line-based text file, as
// its error messages show it. The counter saturates into "unknown": once it
// would pass the largest 64-bit value it is absent, and stays absent.
#ifndef MARROWKIT_SRC_PACK_FILE_LINE_READER_LINE_NUMBER_H_
#define MARROWKIT_SRC_PACK_FILE_LINE_READER_LINE_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string>

namespace marrowkit {

class LineNumber {
 public:
  // Line 1.
  LineNumber() = default;
  // Line `number` (non-zero), or unknown when absent.
  explicit LineNumber(std::optional<std::uint64_t> number) : number_(number) {}

  std::optional<std::uint64_t> value() const {
    return number_;
  }
  // The next line's number; unknown after the largest value.
  void advance() {
    if (number_ && ++*number_ == 0) number_.reset();
  }

  // The number in decimal, or "unknown".
  std::string text() const;
  // E.g. "LineNumber(Some(3))" or "LineNumber(None)".
  std::string debug_text() const;

  friend bool operator==(const LineNumber&, const LineNumber&) = default;

 private:
  std::optional<std::uint64_t> number_ = 1;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LINE_READER_LINE_NUMBER_H_

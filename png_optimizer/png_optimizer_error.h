// PngOptimizerError: why Ferncrest gave no PNG. Its text is the sentence a
// user sees; debug_text() names the variant with its values.
#ifndef MARROWKIT_PNG_OPTIMIZER_PNG_OPTIMIZER_ERROR_H_
#define MARROWKIT_PNG_OPTIMIZER_PNG_OPTIMIZER_ERROR_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ferncrest {

class PngOptimizerError {
 public:
  enum class Variant {
    // A compressed stream did not fit under its size limit (value()).
    kDeflatedDataTooLong,
    // "Invalid data found; unable to read PNG file"
    kInvalidData,
    // The raw data's length (value()) differs from what the image needs
    // (expected()).
    kIncorrectDataLength,
    // A message of its own, for instance "Failed to optimize input data".
    kOther,
  };

  static PngOptimizerError deflated_data_too_long(std::size_t limit);
  static PngOptimizerError invalid_data();
  static PngOptimizerError incorrect_data_length(std::size_t actual, std::size_t expected);
  static PngOptimizerError other(std::string_view message);

  Variant variant() const {
    return variant_;
  }
  // The byte count of kDeflatedDataTooLong, the actual length of
  // kIncorrectDataLength, else 0.
  std::size_t value() const {
    return value_;
  }
  // The expected length of kIncorrectDataLength, else 0.
  std::size_t expected() const {
    return expected_;
  }
  const std::string& text() const {
    return text_;
  }
  // "DeflatedDataTooLong(100)", "IncorrectDataLength(1023, 1024)", ...
  std::string debug_text() const;

  friend bool operator==(const PngOptimizerError&, const PngOptimizerError&) = default;

 private:
  PngOptimizerError(Variant variant, std::size_t value, std::size_t expected, std::string text)
      : variant_(variant), value_(value), expected_(expected), text_(std::move(text)) {}

  Variant variant_;
  std::size_t value_;
  std::size_t expected_;
  std::string text_;
};

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_PNG_OPTIMIZER_ERROR_H_

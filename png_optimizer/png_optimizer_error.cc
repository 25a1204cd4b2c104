/*
 * Builds each kind of error with its user-facing sentence fixed at creation, and renders a
 * separate variant-style text for debugging. The two numeric fields carry meaning only for some
 * variants and are zero otherwise.
 */
#include "png_optimizer/png_optimizer_error.h"

namespace ferncrest {

// The limit is kept in value_ only; the sentence does not mention it.
PngOptimizerError PngOptimizerError::deflated_data_too_long(std::size_t limit) {
  return {Variant::kDeflatedDataTooLong, limit, 0, "deflated data too long"};
}

PngOptimizerError PngOptimizerError::invalid_data() {
  return {Variant::kInvalidData, 0, 0, "Invalid data found; unable to read PNG file"};
}

// Argument order matters: 1023 and 1024 read as actual 1023, expected 1024, in both texts.
PngOptimizerError PngOptimizerError::incorrect_data_length(std::size_t actual, std::size_t expected) {
  return {Variant::kIncorrectDataLength, actual, expected,
          "Data length " + std::to_string(actual) + " does not match the expected length " + std::to_string(expected)};
}

PngOptimizerError PngOptimizerError::other(std::string_view message) {
  return {Variant::kOther, 0, 0, std::string(message)};
}

std::string PngOptimizerError::debug_text() const {
  switch (variant_) {
    case Variant::kDeflatedDataTooLong:
      return "DeflatedDataTooLong(" + std::to_string(value_) + ")";
    case Variant::kInvalidData:
      return "InvalidData";
    case Variant::kIncorrectDataLength:
      return "IncorrectDataLength(" + std::to_string(value_) + ", " + std::to_string(expected_) + ")";
    case Variant::kOther:
      // The message is quoted as it stands, without escaping.
      return "Other(\"" + text_ + "\")";
  }
  return text_;
}

}  // namespace ferncrest

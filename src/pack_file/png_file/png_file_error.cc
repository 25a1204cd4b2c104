/*
 * Turns the errors of the PNG kind into user-facing sentences, the outer text() delegating to the
 * inner one for processing errors.
 */
#include "src/pack_file/png_file/png_file_error.h"

#include <spng.h>

#include "src/util/help_link.h"
#include "src/util/overloaded.h"

namespace marrowkit {

// The numbers are libimagequant's own codes written out; one outside 99 to 106 keeps its number,
// so 98 gives "UNKNOWN_ERROR_98".
std::string liq_error_name(int code) {
  switch (code) {
    case 99:
      return "QUALITY_TOO_LOW";
    case 100:
      return "VALUE_OUT_OF_RANGE";
    case 101:
      return "OUT_OF_MEMORY";
    case 102:
      return "ABORTED";
    case 103:
      return "INTERNAL_ERROR";
    case 104:
      return "BUFFER_TOO_SMALL";
    case 105:
      return "INVALID_POINTER";
    case 106:
      return "UNSUPPORTED";
    default:
      return "UNKNOWN_ERROR_" + std::to_string(code);
  }
}

// The visitor has one lambda for each alternative and no catch-all, so an alternative added to
// Value without a text here does not compile.
std::string ImageProcessingError::text() const {
  return std::visit(
      Overloaded{
          [](const StripValidateError& e) { return "Invalid PNG: " + strip_validate_failure_text(e.failure); },
          [](const PngDecoding& e) { return "PNG decode error: " + std::string(spng_strerror(e.code)); },
          [](const FerncrestError& e) { return "FERNCREST optimization error: " + e.error.text(); },
          [](const LiqError& e) { return "libimagequant optimization error: " + liq_error_name(e.code); },
          [](const TooLargeToDecode& e) {
            // A 32 x 32 texture against a budget of 4095 reports 32 * 32 * 4 = 4096 bytes.
            return "The decoded texture would take " + std::to_string(e.bytes) + " bytes (" + std::to_string(e.width) +
                   " x " + std::to_string(e.height) + " pixels), more than the " + std::to_string(e.budget) +
                   " bytes of the decoded-pixel budget. More information: " + help_link("Too-big-PNG-help");
          },
      },
      value_);
}

std::string PngFileError::text() const {
  return std::visit(Overloaded{
                        [](const Io& e) { return "I/O error: " + e.error.text(); },
                        [](const OptimizationError& e) { return e.error.text(); },
                    },
                    value_);
}

}  // namespace marrowkit

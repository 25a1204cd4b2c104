// The errors of the PNG kind. ImageProcessingError is why a texture could
// not be processed: it was refused by the first check, libspng could not
// decode it, its pixels would never fit in the decoded-pixel budget,
// libimagequant could not quantize it, or Ferncrest gave no PNG. PngFileError adds the read error of the file. Their
// texts are the sentences a user sees.
#ifndef MARROWKIT_SRC_PACK_FILE_PNG_FILE_PNG_FILE_ERROR_H_
#define MARROWKIT_SRC_PACK_FILE_PNG_FILE_PNG_FILE_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "png_optimizer/png_optimizer_error.h"
#include "src/pack_file/png_file/strip_and_validate.h"
#include "src/util/io_error.h"

namespace marrowkit {

// libspng's out-of-memory code (SPNG_EMEM).
inline constexpr int kSpngOutOfMemory = 2;

// The name of a libimagequant error code: "QUALITY_TOO_LOW" (99) to
// "UNSUPPORTED" (106); 103 is "INTERNAL_ERROR". Other codes give
// "UNKNOWN_ERROR_" and the code.
std::string liq_error_name(int code);

class ImageProcessingError {
 public:
  struct StripValidateError {
    StripValidateFailure failure;
  };
  // A libspng error code.
  struct PngDecoding {
    int code;
  };
  struct FerncrestError {
    ferncrest::PngOptimizerError error;
  };
  // A libimagequant error code.
  struct LiqError {
    int code;
  };
  // The decoded pixels (`bytes` of 8-bit RGBA) exceed the whole
  // decoded-pixel budget (`budget` bytes), so they could never be had.
  struct TooLargeToDecode {
    std::uint16_t width;
    std::uint16_t height;
    std::uint64_t bytes;
    std::uint64_t budget;
  };
  using Value = std::variant<StripValidateError, PngDecoding, FerncrestError, LiqError, TooLargeToDecode>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> ImageProcessingError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  // "Invalid PNG: ...", "PNG decode error: ...", "FERNCREST optimization
  // error: ...", "libimagequant optimization error: ..." or "The decoded
  // texture would take ... bytes ...".
  std::string text() const;

 private:
  Value value_;
};

class PngFileError {
 public:
  struct Io {
    IoError error;
  };
  struct OptimizationError {
    ImageProcessingError error;
  };
  using Value = std::variant<Io, OptimizationError>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> PngFileError(Alternative alternative)
      : value_(std::move(alternative)) {}

  // "I/O error: " and the error's text, or the processing error's text.
  std::string text() const;

 private:
  Value value_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PNG_FILE_PNG_FILE_ERROR_H_

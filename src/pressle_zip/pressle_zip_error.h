// PressleZipError: why the ZIP writer failed. Its text is the user-facing
// sentence, a fixed prefix followed by the wrapped error's text where there
// is one; detail() is that wrapped text (or the path) alone.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_PRESSLE_ZIP_ERROR_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_PRESSLE_ZIP_ERROR_H_

#include <string>
#include <string_view>

#include "src/util/io_error.h"

namespace marrowkit {

class PressleZipError {
 public:
  enum class Variant {
    kPreviousZipParse,
    kValueOffLimits,
    kFileTooBig,
    kSystemTimeSanitization,
    kNoSuchPreviousFile,
    kDuplicatePath,
    kIo,
    kDamagedPreviousFile,
    kPreviousZipNotReusable,
  };

  // `inner_text`: the previous-ZIP reader's error text.
  static PressleZipError previous_zip_parse(std::string_view inner_text);
  // A length that does not fit the 32-bit field it must go into.
  static PressleZipError value_off_limits();
  static PressleZipError file_too_big();
  // `inner_text`: the processing-time sanitizer's error text.
  static PressleZipError system_time_sanitization(std::string_view inner_text);
  static PressleZipError no_such_previous_file(std::string_view path);
  static PressleZipError duplicate_path(std::string_view path);
  // The same, for the entry `path` that the pack files `first_file` and
  // `second_file` would both become; detail() is the path.
  static PressleZipError duplicate_path(std::string_view path, std::string_view first_file,
                                        std::string_view second_file);
  static PressleZipError io(const IoError& error);
  // The stored bytes of the previous ZIP's entry `path` do not check out;
  // nothing was added, and the caller makes the entry anew.
  static PressleZipError damaged_previous_file(std::string_view path);
  // The previous ZIP is one of ours and can be read, but its entries were
  // made otherwise than this run would make them: with other options or by
  // another version (it holds another fingerprint), or by a version that
  // stored no fingerprint. The caller goes on without it.
  static PressleZipError previous_zip_made_otherwise();
  static PressleZipError previous_zip_without_fingerprint();

  Variant variant() const {
    return variant_;
  }
  const std::string& text() const {
    return text_;
  }
  const std::string& detail() const {
    return detail_;
  }

 private:
  PressleZipError(Variant variant, std::string_view prefix, std::string_view detail);

  Variant variant_;
  std::string detail_;
  std::string text_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_PRESSLE_ZIP_ERROR_H_

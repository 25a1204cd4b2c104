// IoError: an operating-system I/O error, or an I/O error made by our own
// code (a filter rejecting its input, say). Its text is what users see:
// for an OS error, strerror(errno) followed by " (os error N)".
#ifndef MARROWKIT_SRC_UTIL_IO_ERROR_H_
#define MARROWKIT_SRC_UTIL_IO_ERROR_H_

#include <string>
#include <utility>

namespace marrowkit {

enum class IoErrorKind {
  kNotFound,
  kPermissionDenied,
  kAlreadyExists,
  kInvalidInput,
  kInvalidData,
  kUnexpectedEof,
  kWriteZero,
  kOther,
};

class IoError {
 public:
  // The error of errno value `os_code`.
  static IoError from_errno(int os_code);
  // The error of the current errno.
  static IoError last_os_error();
  // An error of our own with the given text.
  static IoError custom(IoErrorKind kind, std::string message) {
    return IoError(kind, 0, std::move(message));
  }

  IoErrorKind kind() const {
    return kind_;
  }
  // The errno value, 0 for an error of our own.
  int os_code() const {
    return os_code_;
  }
  const std::string& text() const {
    return message_;
  }

  friend bool operator==(const IoError&, const IoError&) = default;

 private:
  IoError(IoErrorKind kind, int os_code, std::string message)
      : kind_(kind), os_code_(os_code), message_(std::move(message)) {}

  IoErrorKind kind_;
  int os_code_;
  std::string message_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_IO_ERROR_H_

#include "src/util/io_error.h"

#include <cerrno>
#include <cstring>

namespace marrowkit {
namespace {

IoErrorKind kind_of(int os_code) {
  switch (os_code) {
    case ENOENT:
      return IoErrorKind::kNotFound;
    case EACCES:
    case EPERM:
      return IoErrorKind::kPermissionDenied;
    case EEXIST:
      return IoErrorKind::kAlreadyExists;
    case EINVAL:
      return IoErrorKind::kInvalidInput;
    default:
      return IoErrorKind::kOther;
  }
}

}  // namespace

IoError IoError::from_errno(int os_code) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not be in `buffer`.
  const char* text = strerror_r(os_code, buffer, sizeof buffer);
  return IoError(kind_of(os_code), os_code, std::string(text) + " (os error " + std::to_string(os_code) + ")");
}

IoError IoError::last_os_error() {
  return from_errno(errno);
}

}  // namespace marrowkit

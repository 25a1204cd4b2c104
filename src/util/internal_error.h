// InternalError: a broken invariant. Expected failures are values
// (std::expected with the module's error type); this is thrown only for
// states that good data can never reach. A per-file task catches it and
// fails the run; anywhere else the program stops with exit status 70.
#ifndef MARROWKIT_SRC_UTIL_INTERNAL_ERROR_H_
#define MARROWKIT_SRC_UTIL_INTERNAL_ERROR_H_

#include <stdexcept>
#include <string>

namespace marrowkit {

class InternalError : public std::logic_error {
 public:
  explicit InternalError(const std::string& message) : std::logic_error(message) {}
};

[[noreturn]] inline void internal_error(const std::string& message) {
  throw InternalError(message);
}

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_INTERNAL_ERROR_H_

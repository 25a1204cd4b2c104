// UniqueFd: sole owner of one open file descriptor, closed when the owner
// goes out of scope. Movable, not copyable; -1 means "no descriptor".
#ifndef MARROWKIT_SRC_UTIL_UNIQUE_FD_H_
#define MARROWKIT_SRC_UTIL_UNIQUE_FD_H_

#include <unistd.h>

#include <utility>

namespace marrowkit {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    reset();
  }

  int get() const {
    return fd_;
  }
  explicit operator bool() const {
    return fd_ >= 0;
  }
  // Gives up ownership without closing.
  int release() {
    return std::exchange(fd_, -1);
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_UNIQUE_FD_H_

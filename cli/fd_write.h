// Unbuffered output to a file descriptor, for log lines and title
// sequences that must reach the stream in one piece.
#ifndef MARROWKIT_CLI_FD_WRITE_H_
#define MARROWKIT_CLI_FD_WRITE_H_

#include <string_view>

namespace marrowkit::cli {

// Writes all of `bytes` to `fd`, retrying after interruptions and short
// writes; gives up silently on any other error. A short text goes out in
// one write call.
void write_all(int fd, std::string_view bytes);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_FD_WRITE_H_

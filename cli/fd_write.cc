/*
 * Passes the text as raw bytes to marrowkit::write_all and drops its result.
 */
#include "cli/fd_write.h"

#include <cstdint>

#include "src/util/file_io.h"

namespace marrowkit::cli {

void write_all(int fd, std::string_view bytes) {
  (void)marrowkit::write_all(fd, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace marrowkit::cli

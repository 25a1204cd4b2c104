#include "src/pressle_zip/temporary_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "src/util/interruption.h"

namespace marrowkit {
namespace {

constexpr int kNameAttempts = 1 << 16;
constexpr std::string_view kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Random bytes for temporary names. The kernel's generator never blocks
// once its pool is initialised and fails only when interrupted, or where a
// sandbox forbids the call; then a generator seeded from the clock, the
// process and the thread takes over. O_EXCL keeps a guessed name harmless:
// the bytes only need to make collisions unlikely.
void fill_random(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    const ssize_t got = getrandom(out, size, 0);
    if (got > 0) {
      out += got;
      size -= static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      thread_local std::mt19937_64 fallback(
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
          (static_cast<std::uint64_t>(::getpid()) << 32) ^
          static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&size)));
      for (; size > 0; --size) *out++ = static_cast<std::uint8_t>(fallback() >> 56);
    }
  }
}

}  // namespace

std::filesystem::path temporary_directory() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

std::string random_temporary_name() {
  std::string name = ".tmp";
  while (name.size() < 10) {
    std::uint8_t bytes[16];
    fill_random(bytes, sizeof bytes);
    for (const std::uint8_t byte : bytes) {
      // 248 = 4 x 62: rejecting the rest keeps the draw uniform.
      if (byte < 248 && name.size() < 10) name.push_back(kNameCharacters[byte % kNameCharacters.size()]);
    }
  }
  return name;
}

bool is_temporary_file_name(std::string_view name) {
  return name.size() == 10 && name.starts_with(".tmp") &&
         name.substr(4).find_first_not_of(kNameCharacters) == std::string_view::npos;
}

std::expected<std::pair<UniqueFd, std::filesystem::path>, IoError> create_new_named_file(
    const std::filesystem::path& directory, mode_t mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path path = directory / random_temporary_name();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return std::pair{UniqueFd(fd), std::move(path)};
    if (errno == EINTR || errno == EEXIST) continue;
    return std::unexpected(IoError::last_os_error());
  }
  return std::unexpected(IoError::custom(IoErrorKind::kAlreadyExists, "too many temporary files exist"));
}

std::expected<UniqueFd, IoError> create_unnamed_temporary_file(const std::filesystem::path& directory,
                                                               TemporaryFileMethod method) {
  if (method == TemporaryFileMethod::kUnnamedFirst) {
    int fd;
    do {
      // O_EXCL: the file can never be given a name later.
      fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return UniqueFd(fd);
    // Other errors (a missing directory, say) would hit the fallback too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return std::unexpected(IoError::last_os_error());
    }
  }
  const InterruptionGuard guard;
  auto created = create_new_named_file(directory, 0600);
  if (!created) return std::unexpected(std::move(created.error()));
  if (::unlink(created->second.c_str()) != 0) return std::unexpected(IoError::last_os_error());
  return std::move(created->first);
}

std::expected<UniqueFd, IoError> create_unnamed_temporary_file() {
  return create_unnamed_temporary_file(temporary_directory());
}

}  // namespace marrowkit

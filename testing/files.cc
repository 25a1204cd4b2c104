/*
 * Moves whole files through binary streams, so bytes pass unchanged, drains a FIFO on a second
 * thread while the caller's function runs, and sleeps past a half-second boundary of the system
 * clock.
 */
#include "testing/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace marrowkit::testing {

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::string read_fifo_while(const std::filesystem::path& fifo, const std::function<void()>& write) {
  // The FIFO itself, whatever may take its name meanwhile.
  const int fifo_itself = ::open(fifo.c_str(), O_PATH | O_CLOEXEC);
  std::string received;
  // Opening a FIFO for reading blocks until a writer opens it; on the calling thread that would
  // keep `write` from ever running.
  std::thread reader([&] {
    const int in = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    // A read gives 0 once no writer holds the FIFO open, which ends the loop.
    for (ssize_t got; in >= 0 && (got = ::read(in, buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(got));
    }
    if (in >= 0) ::close(in);
  });
  write();
  // A writer opened and closed at once: the end of the data for a reader
  // still waiting to open.
  const int release =
      ::open(("/proc/self/fd/" + std::to_string(fifo_itself)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (release >= 0) ::close(release);
  // Only the reader thread touches `received` before this join, so the string needs no lock.
  reader.join();
  if (fifo_itself >= 0) ::close(fifo_itself);
  return received;
}

void wait_for_the_next_half_second() {
  using std::chrono::milliseconds;
  const auto since_epoch =
      std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  // At 1234 ms this sleeps 500 - 234 + 1 = 267 ms, to 1501; exactly on a boundary it sleeps 501.
  std::this_thread::sleep_for(milliseconds(500 - since_epoch.count() % 500 + 1));
}

}  // namespace marrowkit::testing

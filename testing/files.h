// Whole-file reads and writes for tests and benchmarks, the bytes of a
// text, and what a FIFO receives. A file that cannot be opened reads as empty; the comparison that
// follows shows it.
#ifndef MARROWKIT_TESTING_FILES_H_
#define MARROWKIT_TESTING_FILES_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrowkit::testing {

using Bytes = std::vector<std::uint8_t>;

// A copy of the text's bytes.
Bytes bytes_of(std::string_view text);
// The text's bytes in place: valid while `text` is.
inline std::span<const std::uint8_t> byte_span(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes read_file(const std::filesystem::path& path);
std::string read_text_file(const std::filesystem::path& path);
// Replaces the file's content with `data`.
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> data);

// What a reader of the FIFO `fifo` gets, read on a thread of its own while
// `write` runs (the code that is to write into it); the reader is released
// should nothing ever open the FIFO for writing.
std::string read_fifo_while(const std::filesystem::path& fifo, const std::function<void()>& write);

// Sleeps into the next half-second of the wall clock (half-seconds counted
// from the Unix epoch, as processing times are). The output ZIP keeps
// processing times rounded down to a half-second, and a file's last change
// counts from its status-change time, which cannot be set back: a run
// started after this call stores times no earlier than any change made
// before it, so that a second run copies what the first one stored.
void wait_for_the_next_half_second();

}  // namespace marrowkit::testing

#endif  // MARROWKIT_TESTING_FILES_H_

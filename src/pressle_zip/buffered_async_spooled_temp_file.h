// BufferedAsyncSpooledTempFile: a seekable, readable and writable byte
// store that keeps its contents in memory until a write brings the position
// to the memory limit, and then moves them, once and for good, to an
// unnamed temporary file (see temporary_file.h) that disappears with the
// store. The ZIP writer assembles the archive and each entry's data in
// such stores.
//
// Invariants:
// - In memory, the contents are `data` (its length is the end of the data)
//   and the position may lie anywhere, beyond the end and the limit too; a
//   write at a position past the end fills the gap with zero bytes.
// - A write whose resulting position reaches the limit spills; a write that
//   would cross it fills memory exactly up to the limit, spills and reports
//   the shorter count, so written front to back the memory part never holds
//   more than `limit` bytes. With limit 0 the first write, even an empty
//   one, spills. A failed spill keeps everything in memory.
// - Spilled, reads and writes go through 8192-byte buffers over one file
//   position; every seek flushes the write buffer and empties the read
//   buffer. Switching between reading and writing is also safe without a
//   seek: a read flushes pending writes and a write drops read-ahead bytes.
// - A store has one owner at a time; it may move between threads. Its I/O
//   is blocking and runs on the calling thread.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_BUFFERED_ASYNC_SPOOLED_TEMP_FILE_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_BUFFERED_ASYNC_SPOOLED_TEMP_FILE_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "src/util/io_error.h"
#include "src/util/unique_fd.h"

namespace marrowkit {

// Where a seek counts from: an unsigned offset from the start, or a signed
// one from the end or from the current position.
struct SeekFrom {
  enum class Origin { kStart, kEnd, kCurrent };

  static SeekFrom start(std::uint64_t offset) {
    return {Origin::kStart, offset, 0};
  }
  static SeekFrom end(std::int64_t offset) {
    return {Origin::kEnd, 0, offset};
  }
  static SeekFrom current(std::int64_t offset) {
    return {Origin::kCurrent, 0, offset};
  }

  Origin origin;
  std::uint64_t start_offset;
  std::int64_t relative_offset;
};

class BufferedAsyncSpooledTempFile {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  // An empty store in memory.
  explicit BufferedAsyncSpooledTempFile(std::uint64_t limit);
  // The same, with memory for min(size_hint, limit) bytes reserved.
  static BufferedAsyncSpooledTempFile with_capacity(std::uint64_t limit, std::uint64_t size_hint);

  // Dropping a spilled store closes its file, which the kernel then
  // deletes; pending buffered writes are simply discarded with it.
  BufferedAsyncSpooledTempFile(BufferedAsyncSpooledTempFile&&) noexcept = default;
  BufferedAsyncSpooledTempFile& operator=(BufferedAsyncSpooledTempFile&&) noexcept = default;
  BufferedAsyncSpooledTempFile(const BufferedAsyncSpooledTempFile&) = delete;
  BufferedAsyncSpooledTempFile& operator=(const BufferedAsyncSpooledTempFile&) = delete;

  // Writes some of `bytes` at the position and returns how many; may be
  // fewer than given (see the spill rule above).
  std::expected<std::size_t, IoError> write(std::span<const std::uint8_t> bytes);
  // Repeats write() until all of `bytes` is written; a write of a
  // non-empty slice that reports 0 bytes is a write-zero error.
  std::expected<void, IoError> write_all(std::span<const std::uint8_t> bytes);
  // Reads up to out.size() bytes at the position; 0 means the end.
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out);
  // Reads exactly out.size() bytes; meeting the end first is an
  // unexpected-end error.
  std::expected<void, IoError> read_exact(std::span<std::uint8_t> out);
  // Moves the position and returns the new one. In memory, a result below
  // 0 or above 2^64 - 1 fails ("invalid seek to a negative or overflowing
  // position") and keeps the position; a seek never spills.
  std::expected<std::uint64_t, IoError> seek(SeekFrom from);
  // Pushes buffered bytes to the file (nothing to do in memory).
  std::expected<void, IoError> flush();

 private:
  struct InMemory {
    std::vector<std::uint8_t> data;
    std::uint64_t cursor = 0;
    std::uint64_t limit = 0;
  };
  struct Spilled {
    UniqueFd file;
    std::unique_ptr<std::uint8_t[]> read_buffer;
    std::size_t read_position = 0;
    std::size_t read_filled = 0;
    std::unique_ptr<std::uint8_t[]> write_buffer;
    std::size_t write_filled = 0;
  };

  std::expected<std::size_t, IoError> write_in_memory(InMemory& memory, std::span<const std::uint8_t> bytes);
  // Moves the contents to a temporary file; on failure nothing changes.
  std::expected<void, IoError> spill(InMemory& memory);
  static std::expected<std::size_t, IoError> write_spilled(Spilled& file, std::span<const std::uint8_t> bytes);
  static std::expected<std::size_t, IoError> read_spilled(Spilled& file, std::span<std::uint8_t> out);
  static std::expected<std::uint64_t, IoError> seek_spilled(Spilled& file, SeekFrom from);
  static std::expected<void, IoError> flush_spilled(Spilled& file);
  // Gives back to the file position the bytes read ahead but not consumed.
  static std::expected<void, IoError> drop_read_ahead(Spilled& file);

  std::variant<InMemory, Spilled> state_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_BUFFERED_ASYNC_SPOOLED_TEMP_FILE_H_

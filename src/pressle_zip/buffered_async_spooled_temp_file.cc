/*
 * Keeps the bytes in one of two states held by `state_`: a growing vector with a cursor, or a file
 * with a read and a write buffer. The public calls look at the state and continue in memory or in
 * the matching *_spilled helper; write_in_memory() alone calls spill(), which replaces the state.
 * Once spilled, the kernel's file offset stands for the position, off by whatever is buffered. At
 * most one of the two buffers holds live bytes, because reads and seeks flush pending writes and
 * writes give back read-ahead bytes first.
 */
#include "src/pressle_zip/buffered_async_spooled_temp_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "src/pressle_zip/temporary_file.h"
#include "src/util/file_io.h"

namespace marrowkit {
namespace {

IoError invalid_seek_error() {
  return IoError::custom(IoErrorKind::kInvalidInput, "invalid seek to a negative or overflowing position");
}

std::expected<std::uint64_t, IoError> lseek_checked(int fd, std::int64_t offset, int whence) {
  const off_t position = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (position < 0) return std::unexpected(IoError::last_os_error());
  return static_cast<std::uint64_t>(position);
}

// Retries when a signal interrupts the call; a result of 0 is the end of the file, not an error.
std::expected<std::size_t, IoError> read_once(int fd, std::uint8_t* out, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, out, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
}

}  // namespace

BufferedAsyncSpooledTempFile::BufferedAsyncSpooledTempFile(std::uint64_t limit)
    : state_(InMemory{.data = {}, .cursor = 0, .limit = limit}) {}

BufferedAsyncSpooledTempFile BufferedAsyncSpooledTempFile::with_capacity(std::uint64_t limit, std::uint64_t size_hint) {
  BufferedAsyncSpooledTempFile store(limit);
  // The hint counts only up to the limit, as larger contents spill anyway: a limit of 100 with a
  // hint of 5000 reserves 100 bytes.
  const std::uint64_t reserve = std::min(size_hint, limit);
  std::get<InMemory>(store.state_)
      .data.reserve(
          static_cast<std::size_t>(std::min<std::uint64_t>(reserve, std::numeric_limits<std::size_t>::max() / 2)));
  return store;
}

std::expected<std::size_t, IoError> BufferedAsyncSpooledTempFile::write(std::span<const std::uint8_t> bytes) {
  if (auto* memory = std::get_if<InMemory>(&state_)) return write_in_memory(*memory, bytes);
  return write_spilled(std::get<Spilled>(state_), bytes);
}

std::expected<void, IoError> BufferedAsyncSpooledTempFile::write_all(std::span<const std::uint8_t> bytes) {
  // An empty slice never enters the loop, so unlike write() this cannot spill a store whose limit
  // is 0.
  while (!bytes.empty()) {
    auto written = write(bytes);
    if (!written) return std::unexpected(std::move(written.error()));
    if (*written == 0) return std::unexpected(write_zero_error());
    bytes = bytes.subspan(*written);
  }
  return {};
}

std::expected<std::size_t, IoError> BufferedAsyncSpooledTempFile::write_in_memory(InMemory& memory,
                                                                                  std::span<const std::uint8_t> bytes) {
  const std::uint64_t length = bytes.size();
  // With limit 10, cursor 8 and 5 bytes given, n is 2: memory fills up to 10, spills and reports
  // 2, and write_all() sends the other 3 to the file. A cursor that a seek put beyond the limit
  // takes all the bytes at once, since the spill follows anyway.
  const std::uint64_t n = memory.cursor <= memory.limit ? std::min(length, memory.limit - memory.cursor) : length;
  // The first test subtracts, so that the sum in the second cannot wrap; the second keeps the
  // casts to size_t below exact.
  if (n > std::numeric_limits<std::uint64_t>::max() - memory.cursor ||
      memory.cursor + n > std::numeric_limits<std::size_t>::max() / 2) {
    return std::unexpected(IoError::custom(IoErrorKind::kInvalidInput, "write at an overflowing position"));
  }
  const auto cursor = static_cast<std::size_t>(memory.cursor);
  const auto end = cursor + static_cast<std::size_t>(n);
  // Grows geometrically, but never reserves past the limit for contents
  // that stay within it.
  if (memory.data.capacity() < end) {
    // With capacity 6, limit 10 and end 7, doubling gives 12, which is cut to 10. An end beyond
    // the limit is reserved exactly.
    const std::uint64_t doubled = 2 * static_cast<std::uint64_t>(memory.data.capacity());
    memory.data.reserve(std::max<std::size_t>(end, static_cast<std::size_t>(std::min(doubled, memory.limit))));
  }
  // Zero-fills a gap up to the cursor, then makes room for the new bytes.
  if (memory.data.size() < end) memory.data.resize(end);
  std::copy_n(bytes.data(), n, memory.data.data() + cursor);
  memory.cursor = end;

  if (memory.cursor >= memory.limit) {
    if (auto spilled = spill(memory); !spilled) return std::unexpected(std::move(spilled.error()));
    // If the cursor already stood at the limit, nothing went into memory, and reporting 0 would
    // look like a write-zero error to write_all(). The bytes go straight to the file instead.
    // `memory` no longer exists at this point, so the new state is fetched from `state_`.
    if (length > 0 && n == 0) return write_spilled(std::get<Spilled>(state_), bytes);
  }
  return static_cast<std::size_t>(n);
}

std::expected<void, IoError> BufferedAsyncSpooledTempFile::spill(InMemory& memory) {
  auto file = create_unnamed_temporary_file();
  if (!file) return std::unexpected(std::move(file.error()));
  // On any failure below `file` is closed, and with it deleted.
  if (auto written = marrowkit::write_all(file->get(), memory.data); !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (memory.cursor > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(IoError::from_errno(EINVAL));
  }
  // From here on the file offset is the store's position, so it has to match the cursor.
  if (auto moved = lseek_checked(file->get(), static_cast<std::int64_t>(memory.cursor), SEEK_SET); !moved) {
    return std::unexpected(std::move(moved.error()));
  }
  // Comes after all the steps that can report an error, so a failure leaves the memory state
  // whole. The assignment destroys `memory`; callers must not touch it after success.
  state_ = Spilled{
      .file = std::move(*file),
      .read_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize),
      .read_position = 0,
      .read_filled = 0,
      .write_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize),
      .write_filled = 0,
  };
  return {};
}

std::expected<void, IoError> BufferedAsyncSpooledTempFile::flush_spilled(Spilled& file) {
  std::size_t done = 0;
  const int fd = file.file.get();
  // The result does not tell how much was written before an error, so the callback counts it. If
  // 60 of 100 bytes get through, the other 40 move to the front and the next flush starts with
  // them, writing nothing twice.
  auto result = write_all_with(
      [fd, &done](const void* data, std::size_t size) {
        const ssize_t written = ::write(fd, data, size);
        if (written > 0) done += static_cast<std::size_t>(written);
        return written;
      },
      std::span<const std::uint8_t>(file.write_buffer.get(), file.write_filled));
  // Bytes that reached the file leave the buffer, also when a later write
  // of this flush failed.
  std::memmove(file.write_buffer.get(), file.write_buffer.get() + done, file.write_filled - done);
  file.write_filled -= done;
  return result;
}

std::expected<void, IoError> BufferedAsyncSpooledTempFile::drop_read_ahead(Spilled& file) {
  const std::size_t unread = file.read_filled - file.read_position;
  if (unread > 0) {
    // The cast comes before the minus sign because negating the unsigned count would wrap. With
    // 8192 bytes read ahead and 100 consumed, the offset moves back by 8092.
    auto moved = lseek_checked(file.file.get(), -static_cast<std::int64_t>(unread), SEEK_CUR);
    if (!moved) return std::unexpected(std::move(moved.error()));
  }
  file.read_position = file.read_filled = 0;
  return {};
}

std::expected<std::size_t, IoError> BufferedAsyncSpooledTempFile::write_spilled(Spilled& file,
                                                                                std::span<const std::uint8_t> bytes) {
  if (file.read_filled != file.read_position) {
    if (auto dropped = drop_read_ahead(file); !dropped) return std::unexpected(std::move(dropped.error()));
  }
  const std::size_t free_space = kBufferSize - file.write_filled;
  // Pending bytes go out first, which keeps the order of the data. After this the input either
  // fits in the buffer or finds it empty.
  if (bytes.size() > free_space) {
    if (auto flushed = flush_spilled(file); !flushed) return std::unexpected(std::move(flushed.error()));
  }
  if (bytes.size() < kBufferSize) {
    std::copy(bytes.begin(), bytes.end(), file.write_buffer.get() + file.write_filled);
    file.write_filled += bytes.size();
    return bytes.size();
  }
  // Input of a full buffer or more skips the buffer, which is empty here: such a size either
  // exceeded the free space and caused a flush, or met 8192 free bytes. The count may be short.
  for (;;) {
    const ssize_t written = ::write(file.file.get(), bytes.data(), bytes.size());
    if (written >= 0) return static_cast<std::size_t>(written);
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
}

std::expected<std::size_t, IoError> BufferedAsyncSpooledTempFile::read(std::span<std::uint8_t> out) {
  if (auto* memory = std::get_if<InMemory>(&state_)) {
    // Also covers a cursor that a seek put past the end, where the subtraction below would wrap.
    if (memory->cursor >= memory->data.size()) return 0;
    const auto cursor = static_cast<std::size_t>(memory->cursor);
    const std::size_t n = std::min(memory->data.size() - cursor, out.size());
    std::copy_n(memory->data.data() + cursor, n, out.data());
    memory->cursor += n;
    return n;
  }
  return read_spilled(std::get<Spilled>(state_), out);
}

std::expected<void, IoError> BufferedAsyncSpooledTempFile::read_exact(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    auto got = read(out);
    if (!got) return std::unexpected(std::move(got.error()));
    // Bytes read before the end was met stay consumed; the position is not set back.
    if (*got == 0) return std::unexpected(IoError::custom(IoErrorKind::kUnexpectedEof, "failed to fill whole buffer"));
    out = out.subspan(*got);
  }
  return {};
}

std::expected<std::size_t, IoError> BufferedAsyncSpooledTempFile::read_spilled(Spilled& file,
                                                                               std::span<std::uint8_t> out) {
  if (out.empty()) return 0;
  // Pending writes belong before the position, so the offset is right for reading only once they
  // are in the file.
  if (file.write_filled > 0) {
    if (auto flushed = flush_spilled(file); !flushed) return std::unexpected(std::move(flushed.error()));
  }
  if (file.read_position == file.read_filled) {
    // With no bytes read ahead, a request of at least a full buffer goes directly into `out`,
    // which saves a copy.
    if (out.size() >= kBufferSize) return read_once(file.file.get(), out.data(), out.size());
    auto got = read_once(file.file.get(), file.read_buffer.get(), kBufferSize);
    if (!got) return std::unexpected(std::move(got.error()));
    file.read_position = 0;
    file.read_filled = *got;
  }
  const std::size_t n = std::min(file.read_filled - file.read_position, out.size());
  std::copy_n(file.read_buffer.get() + file.read_position, n, out.data());
  file.read_position += n;
  return n;
}

std::expected<std::uint64_t, IoError> BufferedAsyncSpooledTempFile::seek(SeekFrom from) {
  auto* memory = std::get_if<InMemory>(&state_);
  if (memory == nullptr) return seek_spilled(std::get<Spilled>(state_), from);
  // A 64-bit cursor plus a signed offset can leave both 64-bit ranges, so the sum is made in 128
  // bits and checked afterwards: cursor 10 with offset -11 gives -1, and the cursor stays at 10.
  __int128 target = 0;
  switch (from.origin) {
    case SeekFrom::Origin::kStart:
      target = from.start_offset;
      break;
    case SeekFrom::Origin::kEnd:
      target = static_cast<__int128>(memory->data.size()) + from.relative_offset;
      break;
    case SeekFrom::Origin::kCurrent:
      target = static_cast<__int128>(memory->cursor) + from.relative_offset;
      break;
  }
  if (target < 0 || target > static_cast<__int128>(std::numeric_limits<std::uint64_t>::max())) {
    return std::unexpected(invalid_seek_error());
  }
  memory->cursor = static_cast<std::uint64_t>(target);
  return memory->cursor;
}

std::expected<std::uint64_t, IoError> BufferedAsyncSpooledTempFile::seek_spilled(Spilled& file, SeekFrom from) {
  // Pending bytes belong at the old position and must be written before the offset moves.
  if (auto flushed = flush_spilled(file); !flushed) return std::unexpected(std::move(flushed.error()));
  const int fd = file.file.get();
  std::expected<std::uint64_t, IoError> position;
  switch (from.origin) {
    case SeekFrom::Origin::kStart:
      // lseek takes a signed offset; a larger value would turn negative in the cast.
      if (from.start_offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(IoError::from_errno(EINVAL));
      }
      position = lseek_checked(fd, static_cast<std::int64_t>(from.start_offset), SEEK_SET);
      break;
    case SeekFrom::Origin::kEnd:
      position = lseek_checked(fd, from.relative_offset, SEEK_END);
      break;
    case SeekFrom::Origin::kCurrent: {
      // The file position is ahead of the logical one by the unread bytes.
      const auto unread = static_cast<std::int64_t>(file.read_filled - file.read_position);
      std::int64_t corrected;
      // With the offset at 8192 and 8092 bytes unread, the position is 100. Moving by 50 from
      // there means an lseek by 50 - 8092 = -8042, which lands at 150.
      if (!__builtin_sub_overflow(from.relative_offset, unread, &corrected)) {
        position = lseek_checked(fd, corrected, SEEK_CUR);
      } else {
        // A hugely negative offset does not fit after the correction, so the move takes two steps.
        // The buffer is emptied in between because the offset then already equals the position,
        // even if the second step fails.
        if (auto back = lseek_checked(fd, -unread, SEEK_CUR); !back) return std::unexpected(std::move(back.error()));
        file.read_position = file.read_filled = 0;
        position = lseek_checked(fd, from.relative_offset, SEEK_CUR);
      }
      break;
    }
  }
  // A failed lseek leaves the offset alone, so the bytes read ahead still match it and are kept.
  if (position) file.read_position = file.read_filled = 0;
  return position;
}

// Hands the bytes to the kernel only; there is no sync to disk.
std::expected<void, IoError> BufferedAsyncSpooledTempFile::flush() {
  if (auto* file = std::get_if<Spilled>(&state_)) return flush_spilled(*file);
  return {};
}

}  // namespace marrowkit

// StoredData: the stored bytes of an entry that the ZIP writer appends,
// read from their start each time they are needed (compared by
// deduplication, then copied into the archive). SpooledStoredData serves
// them from a spooled per-entry buffer; other sources (an entry of another
// archive) implement the same interface.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_STORED_DATA_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_STORED_DATA_H_

#include <cstdint>
#include <expected>
#include <span>

#include "src/pressle_zip/buffered_async_spooled_temp_file.h"
#include "src/util/io_error.h"

namespace marrowkit {

class StoredData {
 public:
  virtual ~StoredData() = default;
  // Goes back to the first stored byte.
  virtual std::expected<void, IoError> rewind() = 0;
  // Reads exactly out.size() further bytes.
  virtual std::expected<void, IoError> read_exact(std::span<std::uint8_t> out) = 0;
};

class SpooledStoredData final : public StoredData {
 public:
  explicit SpooledStoredData(BufferedAsyncSpooledTempFile& file) : file_(file) {}

  std::expected<void, IoError> rewind() override {
    auto moved = file_.seek(SeekFrom::start(0));
    if (!moved) return std::unexpected(std::move(moved.error()));
    return {};
  }
  std::expected<void, IoError> read_exact(std::span<std::uint8_t> out) override {
    return file_.read_exact(out);
  }

 private:
  BufferedAsyncSpooledTempFile& file_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_STORED_DATA_H_

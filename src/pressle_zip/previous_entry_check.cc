#include "src/pressle_zip/previous_entry_check.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <span>
#include <vector>

#include "src/pressle_zip/zip_format.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

constexpr std::size_t kPieceSize = 1 << 18;

std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  // libdeflate_crc32 answers a null buffer with the initial value.
  if (bytes.empty()) return crc;
  return static_cast<std::uint32_t>(libdeflate_crc32(crc, bytes.data(), bytes.size()));
}

// A raw Deflate stream inflated piece by piece, its output only counted
// and checksummed.
class Inflation {
 public:
  Inflation() : window_(kPieceSize) {
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) internal_error("zlib's inflater could not be set up");
  }
  ~Inflation() {
    inflateEnd(&stream_);
  }
  Inflation(const Inflation&) = delete;
  Inflation& operator=(const Inflation&) = delete;

  // Feeds the next stored bytes; false once the data is not one stream
  // ending with the last byte fed, or inflates to more than 4 GiB - 1.
  bool feed(std::span<const std::uint8_t> bytes) {
    if (ended_) return bytes.empty();
    stream_.next_in = const_cast<Bytef*>(bytes.data());
    stream_.avail_in = static_cast<uInt>(bytes.size());
    do {
      stream_.next_out = window_.data();
      stream_.avail_out = static_cast<uInt>(window_.size());
      const int result = inflate(&stream_, Z_NO_FLUSH);
      const std::size_t produced = window_.size() - stream_.avail_out;
      crc32_ = crc32_update(crc32_, std::span(window_).first(produced));
      size_ += produced;
      if (size_ > 0xFFFFFFFF) return false;
      if (result == Z_STREAM_END) {
        ended_ = true;
        return stream_.avail_in == 0;
      }
      // No progress without more input: wait for the next bytes.
      if (result == Z_BUF_ERROR) return stream_.avail_in == 0;
      if (result != Z_OK) return false;
    } while (stream_.avail_in > 0 || stream_.avail_out == 0);
    return true;
  }

  bool ended() const {
    return ended_;
  }
  std::uint32_t crc32() const {
    return crc32_;
  }
  std::uint64_t size() const {
    return size_;
  }

 private:
  z_stream stream_{};
  std::vector<std::uint8_t> window_;
  bool ended_ = false;
  std::uint32_t crc32_ = 0;
  std::uint64_t size_ = 0;
};

bool inflated_size_allowed(const PreviousZipFile& file, std::uint32_t size) {
  switch (file.inflated_size) {
    case PreviousZipFile::InflatedSize::kUncompressedSize:
      return size == file.uncompressed_size;
    case PreviousZipFile::InflatedSize::kOneToEightBelowLocalSize: {
      const std::uint32_t added = file.local_uncompressed_size - size;
      return added >= 1 && added <= kTunedSizeIncreaseMax;
    }
    case PreviousZipFile::InflatedSize::kUnknown:
      return true;
  }
  return false;
}

}  // namespace

std::expected<std::optional<std::uint32_t>, IoError> read_checked_entry(PreviousZipSource& source,
                                                                        const PreviousZipFile& file,
                                                                        BufferedAsyncSpooledTempFile& out) {
  std::optional<Inflation> inflation;
  if (file.compressed) inflation.emplace();
  std::uint32_t crc32 = 0;
  const auto piece_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kPieceSize);
  const std::span<std::uint8_t> buffer(piece_buffer.get(), kPieceSize);
  for (std::uint64_t done = 0; done < file.compressed_size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(file.compressed_size - done, kPieceSize));
    const std::span<std::uint8_t> piece = buffer.first(n);
    // The reader checked that the stored bytes lie inside the file.
    if (auto read = read_exact_at(source, file.data_offset + done, piece); !read) {
      return std::unexpected(std::move(read.error()));
    }
    if (auto written = out.write_all(piece); !written) return std::unexpected(std::move(written.error()));
    if (inflation) {
      if (!inflation->feed(piece)) return std::nullopt;
    } else {
      crc32 = crc32_update(crc32, piece);
    }
    done += n;
  }
  if (!inflation) {
    if (crc32 != file.crc32) return std::nullopt;
    return file.compressed_size;
  }
  if (!inflation->ended() || inflation->crc32() != file.crc32) return std::nullopt;
  const auto size = static_cast<std::uint32_t>(inflation->size());
  if (!inflated_size_allowed(file, size)) return std::nullopt;
  return size;
}

}  // namespace marrowkit

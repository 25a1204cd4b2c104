/*
 * Builds an index of a ZIP's entries from its headers alone, without reading the entries' data.
 * One Cursor carries the whole walk: the end record, the ZIP64 records if the directory offset is
 * the marker, then each central directory header with a detour to its local header and back.
 * Offsets in the archive are relative to its own start, so the optional prefix is added before
 * each is used as a file position. The first failure discards the whole index.
 */
#include "src/pressle_zip/previous_zip_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "src/pressle_zip/zip_format.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

IoError bad_seek() {
  return IoError::custom(IoErrorKind::kInvalidInput, "invalid seek to a negative or overflowing position");
}

// A position in the source with an 8192-byte read buffer that every seek
// empties.
class Cursor {
 public:
  // Keeps a reference, so the source must outlive the cursor. The size only limits how much fill()
  // asks for.
  Cursor(PreviousZipSource& source, std::uint64_t size) : source_(source), size_(size) {}

  std::uint64_t position() const {
    return position_;
  }

  // Accepts a position past the end; the next read is what fails there.
  void seek(std::uint64_t position) {
    position_ = position;
    buffered_ = 0;
    consumed_ = 0;
  }

  // Seeks to position + delta; fails when that is negative or overflows.
  std::expected<void, IoError> seek_relative(std::int64_t delta) {
    if (delta < 0 ? position_ < static_cast<std::uint64_t>(-delta)
                  : position_ > UINT64_MAX - static_cast<std::uint64_t>(delta)) {
      return std::unexpected(bad_seek());
    }
    // For a negative delta the unsigned addition wraps to the right result: position 100 with
    // delta -40 gives 60.
    seek(position_ + static_cast<std::uint64_t>(delta));
    return {};
  }

  // Fills all of `out` or fails, possibly with part of it already consumed. With 3 bytes buffered
  // and 8 wanted, it copies 3, refills and copies 5. An empty `out` succeeds without touching the
  // source.
  std::expected<void, IoError> read_exact(std::span<std::uint8_t> out) {
    while (!out.empty()) {
      if (consumed_ == buffered_) {
        // The buffer is drained at this point, so position_ is exactly the next source byte to
        // read, and the buffer stays drained for the next call.
        if (out.size() >= buffer_.size()) {  // large reads bypass the buffer
          if (auto read = read_exact_at(source_, position_, out); !read) return read;
          position_ += out.size();
          return {};
        }
        if (auto filled = fill(); !filled) return filled;
      }
      const std::size_t n = std::min(out.size(), buffered_ - consumed_);
      std::memcpy(out.data(), buffer_.data() + consumed_, n);
      consumed_ += n;
      position_ += n;
      out = out.subspan(n);
    }
    return {};
  }

 private:
  std::expected<void, IoError> fill() {
    buffered_ = 0;
    consumed_ = 0;
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(buffer_.size(), size_ > position_ ? size_ - position_ : buffer_.size()));
    const auto n = source_.read_at(position_, std::span(buffer_).first(wanted));
    if (!n) return std::unexpected(n.error());
    // A short read is fine, since read_exact refills as needed, but zero bytes would make its loop
    // spin forever.
    if (*n == 0) return std::unexpected(IoError::custom(IoErrorKind::kUnexpectedEof, "failed to fill whole buffer"));
    buffered_ = *n;
    return {};
  }

  PreviousZipSource& source_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  // Left uninitialised; only the bytes below buffered_ hold data, and the one at consumed_
  // corresponds to position_.
  std::array<std::uint8_t, 8192> buffer_;
  std::size_t buffered_ = 0;
  std::size_t consumed_ = 0;
};

using Error = PreviousZipParseError;

// Turns an archive offset into a file position, refusing a sum that would wrap round to a low,
// plausible-looking position.
std::expected<std::uint64_t, Error> plus_prefix(std::uint64_t offset, std::uint64_t prefix) {
  if (offset > UINT64_MAX - prefix) return std::unexpected(Error::io(bad_seek()));
  return offset + prefix;
}

}  // namespace

PreviousZipParseError PreviousZipParseError::invalid_data(std::string_view sentence) {
  return {Variant::kInvalidData, "Invalid data: " + std::string(sentence)};
}
PreviousZipParseError PreviousZipParseError::non_utf8_file_name(std::string_view decoding_error) {
  return {Variant::kNonUtf8FileName, "A filename is not valid UTF-8: " + std::string(decoding_error)};
}
PreviousZipParseError PreviousZipParseError::unknown_compression_method(std::uint16_t method) {
  return {Variant::kUnknownCompressionMethod, "Unknown compression method: " + std::to_string(method)};
}
PreviousZipParseError PreviousZipParseError::system_time_sanitization(SystemTimeSanitizationError error) {
  return {Variant::kSystemTimeSanitization,
          "ZIP file timestamp error: " + std::string(system_time_sanitization_error_text(error))};
}
PreviousZipParseError PreviousZipParseError::io(const IoError& error) {
  return {Variant::kIo, "I/O error: " + error.text()};
}

std::string utf8_decoding_error_text(std::string_view bytes) {
  // Well-formed bytes (never asked about) read as one bad byte at their end.
  return first_utf8_error(bytes).value_or(Utf8Error{bytes.size(), 1}).text();
}

std::expected<PreviousZipIndex, PreviousZipParseError> read_previous_zip(
    PreviousZipSource& source, PreviousZipReadSettings settings,
    const std::function<const SystemTimeSanitizer&()>& date_cipher) {
  const std::uint64_t prefix = settings.zip_prefix ? kZipPrefixSize : 0;
  const auto size = source.size();
  if (!size) return std::unexpected(Error::io(size.error()));
  // Also keeps the subtraction that locates the end record from wrapping below zero.
  if (*size < kEndRecordSize) return std::unexpected(Error::invalid_data(kTooSmallToBeZip));
  Cursor cursor(source, *size);
  const auto io_failed = [](const IoError& error) { return std::unexpected(Error::io(error)); };

  // End of central directory record: the last bytes, its comment length
  // (always 0 here) left out.
  cursor.seek(*size - kEndRecordSize);
  std::array<std::uint8_t, kEndRecordSize - 2> end;
  if (auto read = cursor.read_exact(end); !read) return io_failed(read.error());
  // No backward search is made: the record must be the very last bytes of the file.
  if (u32_at(end, 0) != kEndRecordSignature) return std::unexpected(Error::invalid_data(kEocdSignatureNotFound));
  // Half of a two-way check; the other half is made on each central directory header. Reading with
  // the wrong setting would give wrong checksums, and with them wrong processing times.
  if (!settings.enable_obfuscation && u16_at(end, 4) == kObfuscatedDiskNumber) {
    return std::unexpected(Error::invalid_data(kObfuscationMismatch));
  }
  const std::uint16_t total_entries = u16_at(end, 10);
  std::uint64_t central_directory_offset = u32_at(end, 16);

  if (central_directory_offset == kZip64Marker) {
    // Back over the end record to the locator before it.
    constexpr auto kBack = static_cast<std::int64_t>(kEndRecordSize - 2 + kZip64LocatorSize);
    // The cursor stands two bytes before the end of the file. With the ZIP format's sizes of 22
    // and 20 bytes, a 1000-byte file has the end record at 978 and the cursor at 998; going back
    // 40 reaches the locator at 958.
    if (auto seek = cursor.seek_relative(-kBack); !seek) return io_failed(seek.error());
    std::array<std::uint8_t, kZip64LocatorSize - 4> locator;
    if (auto read = cursor.read_exact(locator); !read) return io_failed(read.error());
    // Without a locator the marker value is taken as an ordinary offset.
    if (u32_at(locator, 0) == kZip64LocatorSignature) {
      const auto record_position = plus_prefix(u64_at(locator, 8), prefix);
      if (!record_position) return std::unexpected(record_position.error());
      cursor.seek(*record_position);
      std::array<std::uint8_t, kZip64EndRecordSize> record;
      if (auto read = cursor.read_exact(record); !read) return io_failed(read.error());
      if (u32_at(record, 0) != kZip64EndRecordSignature) {
        return std::unexpected(Error::invalid_data(kEocd64SignatureNotFound));
      }
      central_directory_offset = u64_at(record, 48);
    }
  }

  const auto central_directory_position = plus_prefix(central_directory_offset, prefix);
  if (!central_directory_position) return std::unexpected(central_directory_position.error());
  cursor.seek(*central_directory_position);

  PreviousZipIndex index;
  // The count only sizes the index, and never beyond what the file can hold.
  index.reserve(
      static_cast<std::size_t>(std::min<std::uint64_t>(total_entries, *size / kCentralDirectoryHeaderFixedSize)));
  // Fetched at the first entry that needs it and then reused, so a ZIP with only fixed dates never
  // calls date_cipher.
  const SystemTimeSanitizer* cipher = nullptr;
  std::string name;
  for (;;) {
    std::array<std::uint8_t, 4> signature;
    if (auto read = cursor.read_exact(signature); !read) return io_failed(read.error());
    // The directory ends at the first other signature, not after total_entries headers, so a wrong
    // count loses nothing. A file that ends before such a signature is a read error.
    if (u32_at(signature, 0) != kCentralDirectoryHeaderSignature) break;
    // The header from its byte 4 on.
    std::array<std::uint8_t, kCentralDirectoryHeaderFixedSize - 4> header;
    if (auto read = cursor.read_exact(header); !read) return io_failed(read.error());
    // Offsets count from the header's start, signature included; field16(28) reads bytes 24 and 25
    // of the array.
    const auto field16 = [&](std::size_t offset) { return u16_at(header, offset - 4); };
    const auto field32 = [&](std::size_t offset) { return u32_at(header, offset - 4); };

    if (settings.enable_obfuscation && field16(4) == kVersionMadeBy) {
      return std::unexpected(Error::invalid_data(kObfuscationMismatch));
    }
    // Nothing below skips a comment, so the next signature would be read from inside it.
    if (field16(32) != 0) return std::unexpected(Error::invalid_data(kUnexpectedFileComment));
    const std::uint16_t extra_length = field16(30);
    if (extra_length != 0 && extra_length != kZip64ExtraFieldSize)
      return std::unexpected(Error::invalid_data(kUnexpectedCdhExtraSize));

    PreviousZipFile file;
    // Applying the same mask twice restores the value. This must come before the date is
    // decrypted, which takes the true checksum.
    file.crc32 = settings.enable_obfuscation ? field32(16) ^ kObfuscationCrcMask : field32(16);
    // Any other field decrypts to some time, which would make a changed
    // file look unchanged; the fixed one is never decrypted.
    if (const std::uint32_t date_field = field32(12); date_field != kFixedDateField) {
      if (cipher == nullptr) cipher = &date_cipher();
      const auto time = cipher->desanitize(date_field, file.crc32);
      if (!time) return std::unexpected(Error::system_time_sanitization(time.error()));
      file.pressle_time = *time;
    }

    const std::uint16_t method = field16(10);
    if (method != kMethodStored && method != kMethodDeflate) {
      return std::unexpected(Error::unknown_compression_method(method));
    }
    file.compressed = method == kMethodDeflate;
    file.compressed_size = field32(20);
    // Obfuscation bends the uncompressed size; a stored entry's is its
    // stored size, which a copy must carry (a Java 8 workaround run keeps it).
    file.uncompressed_size = file.compressed ? field32(24) : file.compressed_size;
    std::uint64_t local_header_offset = field32(42);

    // The length is a 16-bit field, so a damaged header can ask for 65535 bytes at most.
    name.resize(field16(28));
    if (auto read = cursor.read_exact(std::span(reinterpret_cast<std::uint8_t*>(name.data()), name.size())); !read) {
      return io_failed(read.error());
    }
    if (!is_valid_utf8(name)) return std::unexpected(Error::non_utf8_file_name(utf8_decoding_error_text(name)));

    // The extra field follows the name, so it can only be read now. Its 64-bit offset, after the
    // two-byte id and two-byte length, replaces the marker.
    if (extra_length == kZip64ExtraFieldSize && local_header_offset == kZip64Marker) {
      std::array<std::uint8_t, kZip64ExtraFieldSize> extra;
      if (auto read = cursor.read_exact(extra); !read) return io_failed(read.error());
      if (u16_at(extra, 0) != kZip64ExtraFieldId) return std::unexpected(Error::invalid_data(kCdhExtraNotZip64));
      local_header_offset = u64_at(extra, 4);
    }

    const auto local_header_position = plus_prefix(local_header_offset, prefix);
    if (!local_header_position) return std::unexpected(local_header_position.error());
    // Taken before the detour, because the local header is read through the same cursor.
    const std::uint64_t resume_at = cursor.position();
    cursor.seek(*local_header_position);
    std::array<std::uint8_t, kLocalFileHeaderFixedSize> local_header;
    if (auto read = cursor.read_exact(local_header); !read) return io_failed(read.error());
    if (u32_at(local_header, 0) != kLocalFileHeaderSignature) {
      return std::unexpected(Error::invalid_data(kLfhSignatureNotFound));
    }
    // With no extra field allowed, the data starts right after the local header's name. A header
    // at 1000 with 30 fixed bytes and a 9-byte name puts it at 1039.
    if (u16_at(local_header, 28) != 0) return std::unexpected(Error::invalid_data(kUnexpectedLfhExtraLength));
    // Cannot wrap: the header's fixed bytes were just read there.
    file.data_offset = *local_header_position + kLocalFileHeaderFixedSize + u16_at(local_header, 26);
    // The first test keeps the subtraction in the second from wrapping. In a 5000-byte file, data
    // at 4900 may be 100 bytes long but not 101.
    if (file.data_offset > *size || file.compressed_size > *size - file.data_offset) {
      return std::unexpected(Error::invalid_data(kStoredDataPastTheEnd));
    }

    // If a name occurs twice, the later directory entry wins.
    index.insert_or_assign(name, file);
    cursor.seek(resume_at);
  }
  return index;
}

}  // namespace marrowkit

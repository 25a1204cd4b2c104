// Reading back the previous run's output ZIP into an index of its entries:
// for every entry name, when it was processed (the decrypted date field),
// where its stored bytes lie and their CRC-32, sizes and method. The stored
// data is never read here; the writer checks it as it copies an entry.
//
// The file is untrusted input, and may not be ours at all: another program
// may have written it at the output path. Only a file whose records have
// exactly the form this program's writer gives them is accepted, down to
// their versions, flags, attributes, extra fields, entry counts and the
// order of the records (each local header followed by its data, right
// after the one before, the central directory right after the last data,
// the end records right after it); the first thing that does not fit
// rejects the whole file. Every offset, size and count read from it is
// checked before use (no wrap-around, no allocation sized by a count
// alone).
//
// Our ZIPs end with the end record, or, at the levels that store processing
// times, with the end record and the fingerprint of the options they were
// made with as the archive comment (options_fingerprint.h); no other
// comment is accepted. The fingerprint is handed back: whether the entries
// may be copied is the caller's to decide.
//
// A ZIP of ours whose obfuscation state differs from this run's is rejected
// too: its masked CRC-32s and bent sizes would otherwise be copied as if
// they were true. Against a run without obfuscation that is an end record
// with disk 0xFFFF, the mark obfuscation always leaves; against a run with
// it, a central directory header with the version made by of our plain
// records.
//
// An entry whose local header does not say what its central directory
// header says (in the form the writer gave it: the same fields, a bent form
// of them when obfuscated, or the header of an identical entry that
// deduplication shares) is damaged: it is left out of the index, so that
// its file is processed anew, and the rest stays usable.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_PREVIOUS_ZIP_READER_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_PREVIOUS_ZIP_READER_H_

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "src/pressle_zip/options_fingerprint.h"
#include "src/pressle_zip/previous_zip_source.h"
#include "src/pressle_zip/system_time_sanitizer.h"
#include "src/util/io_error.h"

namespace marrowkit {

struct PreviousZipFile {
  // None for an entry whose date field is the fixed one written when no
  // processing time is stored: such an entry is never reused.
  std::optional<SystemTime> pressle_time = std::nullopt;
  // Position in the previous file of the entry's first stored byte.
  std::uint64_t data_offset = 0;
  // The true CRC-32 (unmasked when this run obfuscates).
  std::uint32_t crc32 = 0;
  // As the central directory header says; for a stored entry, whose
  // header obfuscation may have bent, the number of stored bytes.
  std::uint32_t uncompressed_size = 0;
  // The number of stored bytes.
  std::uint32_t compressed_size = 0;
  // Method 8 (Deflate) rather than 0 (stored).
  bool compressed = false;
  // What a deflated entry's data must inflate to besides its CRC-32: the
  // uncompressed size (plain archives), a size 1 to 8 below
  // local_uncompressed_size modulo 2^32 (an obfuscated archive's tuned
  // local header, which adds that much), or nothing (a blanked one).
  enum class InflatedSize : std::uint8_t { kUncompressedSize, kOneToEightBelowLocalSize, kUnknown };
  InflatedSize inflated_size = InflatedSize::kUncompressedSize;
  std::uint32_t local_uncompressed_size = 0;

  friend bool operator==(const PreviousZipFile&, const PreviousZipFile&) = default;
};

using PreviousZipIndex = std::unordered_map<std::string, PreviousZipFile>;

struct PreviousZipContents {
  PreviousZipIndex index;
  // Its archive comment: none in a ZIP written without processing times,
  // or before fingerprints were stored.
  std::optional<OptionsFingerprint> options_fingerprint;
};

// Why the previous ZIP cannot be used; text() is what users see.
class PreviousZipParseError {
 public:
  enum class Variant {
    kInvalidData,
    kNonUtf8FileName,
    kUnknownCompressionMethod,
    kSystemTimeSanitization,
    kIo,
  };

  // "Invalid data: " + a fixed sentence (the kInvalid... constants below).
  static PreviousZipParseError invalid_data(std::string_view sentence);
  // `decoding_error` as utf8_decoding_error_text gives it.
  static PreviousZipParseError non_utf8_file_name(std::string_view decoding_error);
  static PreviousZipParseError unknown_compression_method(std::uint16_t method);
  static PreviousZipParseError system_time_sanitization(SystemTimeSanitizationError error);
  static PreviousZipParseError io(const IoError& error);

  Variant variant() const {
    return variant_;
  }
  const std::string& text() const {
    return text_;
  }

 private:
  PreviousZipParseError(Variant variant, std::string text) : variant_(variant), text_(std::move(text)) {}

  Variant variant_;
  std::string text_;
};

inline constexpr std::string_view kTooSmallToBeZip = "Too small to be a ZIP file";
inline constexpr std::string_view kEocdSignatureNotFound = "EOCD signature not found at the expected position";
inline constexpr std::string_view kEocd64SignatureNotFound = "EOCD64 signature expected, but not found";
inline constexpr std::string_view kUnexpectedFileComment = "File comment found, but not expected";
inline constexpr std::string_view kUnexpectedCdhExtraSize = "Unexpected extra fields size in CDH";
inline constexpr std::string_view kCdhExtraNotZip64 =
    "Found extra field in CDH that is not a ZIP64 extended information field";
inline constexpr std::string_view kLfhSignatureNotFound = "LFH signature not found at expected position";
inline constexpr std::string_view kUnexpectedLfhExtraLength = "Unexpected extra field length in LFH";
inline constexpr std::string_view kStoredDataPastTheEnd = "Stored data of an entry runs past the end of the file";
inline constexpr std::string_view kObfuscationMismatch = "ZIP obfuscation does not match the current settings";
inline constexpr std::string_view kForeignCentralDirectoryHeader =
    "A central directory header is not one that Marrowkit writes";
inline constexpr std::string_view kForeignEndRecords =
    "The end of central directory records are not those that Marrowkit writes";
inline constexpr std::string_view kForeignLayout = "The records do not follow each other as Marrowkit writes them";
inline constexpr std::string_view kDuplicateEntryName = "Two central directory headers have the same name";

// The decoding error of bytes that are not valid UTF-8, e.g. "invalid utf-8
// sequence of 1 bytes from index 3" or "incomplete utf-8 byte sequence from
// index 3" (the input ends inside a sequence).
std::string utf8_decoding_error_text(std::string_view bytes);

struct PreviousZipReadSettings {
  // This run obfuscates: CRC-32s are unmasked, and a plain ZIP of ours is
  // unusable (without: an obfuscated one is).
  bool enable_obfuscation = false;
  // This run writes the 4-byte ZIP prefix: every offset read is used plus 4.
  bool zip_prefix = false;
};

// Builds the index and reads the fingerprint. `date_cipher` is asked for
// the date cipher only when the first entry needs it.
std::expected<PreviousZipContents, PreviousZipParseError> read_previous_zip(
    PreviousZipSource& source, PreviousZipReadSettings settings,
    const std::function<const SystemTimeSanitizer&()>& date_cipher);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_PREVIOUS_ZIP_READER_H_

// LineReaderError: why a TextLineReader stopped: a line over the maximum
// length, a line that is not UTF-8, or a read error of the underlying file.
#ifndef MARROWKIT_SRC_PACK_FILE_LINE_READER_LINE_READER_ERROR_H_
#define MARROWKIT_SRC_PACK_FILE_LINE_READER_LINE_READER_ERROR_H_

#include <optional>
#include <string>

#include "src/util/io_error.h"

namespace marrowkit {

class LineReaderError {
 public:
  enum class Kind { kMaxLineLengthExceeded, kInvalidUtf8, kIo };

  static LineReaderError max_line_length_exceeded() {
    return LineReaderError(Kind::kMaxLineLengthExceeded);
  }
  static LineReaderError invalid_utf8() {
    return LineReaderError(Kind::kInvalidUtf8);
  }
  static LineReaderError io(IoError error) {
    return LineReaderError(std::move(error));
  }

  Kind kind() const {
    return kind_;
  }
  // "max line length exceeded", "Unable to decode input as UTF8", or the
  // I/O error's own text.
  std::string text() const;
  // E.g. "MaxLineLengthExceeded" or "Io(\"...\")".
  std::string debug_text() const;

 private:
  explicit LineReaderError(Kind kind) : kind_(kind) {}
  explicit LineReaderError(IoError error) : kind_(Kind::kIo), io_(std::move(error)) {}

  Kind kind_;
  std::optional<IoError> io_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LINE_READER_LINE_READER_ERROR_H_

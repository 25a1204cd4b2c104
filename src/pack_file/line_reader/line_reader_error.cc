/*
 * Gives the fixed wording of the two line checks, and passes on the text of an I/O error.
 */
#include "src/pack_file/line_reader/line_reader_error.h"

namespace marrowkit {

std::string LineReaderError::text() const {
  switch (kind_) {
    case Kind::kMaxLineLengthExceeded:
      return "max line length exceeded";
    case Kind::kInvalidUtf8:
      return "Unable to decode input as UTF8";
    case Kind::kIo:
      break;
  }
  // Only kIo leaves the switch, and its constructor is the one that sets io_; another kind must
  // return inside the switch.
  return io_->text();
}

std::string LineReaderError::debug_text() const {
  switch (kind_) {
    case Kind::kMaxLineLengthExceeded:
      return "MaxLineLengthExceeded";
    case Kind::kInvalidUtf8:
      return "InvalidUtf8";
    case Kind::kIo:
      break;
  }
  return "Io(\"" + io_->text() + "\")";
}

}  // namespace marrowkit

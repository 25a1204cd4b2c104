// TextLineRead: the error of a line-based kind whose lines could not be
// read (the stream ends after it). Each kind's error type has it as an
// alternative of that name; its texts are the same in every kind.
#ifndef MARROWKIT_SRC_PACK_FILE_LINE_READER_TEXT_LINE_READ_H_
#define MARROWKIT_SRC_PACK_FILE_LINE_READER_TEXT_LINE_READ_H_

#include <string>

#include "src/pack_file/line_reader/line_reader_error.h"

namespace marrowkit {

struct TextLineRead {
  LineReaderError error;

  // "Error while reading a line: <the reader's text>".
  std::string text() const {
    return "Error while reading a line: " + error.text();
  }
  // "TextLineRead(<the reader's debug text>)".
  std::string debug_text() const {
    return "TextLineRead(" + error.debug_text() + ")";
  }
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LINE_READER_TEXT_LINE_READ_H_

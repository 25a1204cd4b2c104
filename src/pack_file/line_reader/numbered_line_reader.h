// NumberedLineReader: the lines of a TextLineReader with their 1-based
// numbers, for the line-based kinds whose messages name a line. Line 1 also
// says how long the UTF-8 byte order mark at its start is (0 without one);
// later lines never have one.
#ifndef MARROWKIT_SRC_PACK_FILE_LINE_READER_NUMBERED_LINE_READER_H_
#define MARROWKIT_SRC_PACK_FILE_LINE_READER_NUMBERED_LINE_READER_H_

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>

#include "src/pack_file/line_reader/line_number.h"
#include "src/pack_file/line_reader/line_reader_error.h"
#include "src/pack_file/line_reader/text_line_reader.h"
#include "src/util/byte_reader.h"

namespace marrowkit {

struct NumberedLine {
  TextLine line;
  LineNumber number;
  std::size_t byte_order_mark = 0;  // its length at the start of line 1
};

class NumberedLineReader {
 public:
  using Item = std::expected<NumberedLine, LineReaderError>;

  NumberedLineReader(std::unique_ptr<ByteReader> reader, std::size_t max_line_length)
      : lines_(std::move(reader), max_line_length) {}

  // As TextLineReader::next, each line with its number.
  std::optional<Item> next();

 private:
  TextLineReader lines_;
  LineNumber next_number_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LINE_READER_NUMBERED_LINE_READER_H_

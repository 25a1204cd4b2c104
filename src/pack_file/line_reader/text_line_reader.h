// TextLineReader: cuts a byte stream into UTF-8 lines.
//
// Lines end at each LF; one CR right before the LF is dropped, any other CR
// stays. The bytes after the last LF form a last line unless they are empty
// or a single CR, so a file ending in LF has no empty last line. A line
// whose bytes before the LF (a CR included) number more than the maximum is
// an error, as is a line that is not UTF-8. Each line says whether it is the
// last item: the reader looks one item ahead, so a line followed by an error
// is not last. After an error the reader yields nothing more.
//
// At most one line plus one looked-ahead line is held, each bounded by the
// maximum length.
#ifndef MARROWKIT_SRC_PACK_FILE_LINE_READER_TEXT_LINE_READER_H_
#define MARROWKIT_SRC_PACK_FILE_LINE_READER_TEXT_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "src/pack_file/line_reader/line_reader_error.h"
#include "src/util/byte_reader.h"

namespace marrowkit {

struct TextLine {
  std::vector<std::uint8_t> bytes;  // valid UTF-8, without its terminator
  bool is_last = false;             // no further item follows

  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

class TextLineReader {
 public:
  using Item = std::expected<TextLine, LineReaderError>;

  TextLineReader(std::unique_ptr<ByteReader> reader, std::size_t max_line_length);

  // The next line or error, or nullopt at the end (also after an error).
  std::optional<Item> next();

 private:
  // A line's bytes, an error, or nullopt at the end.
  using RawItem = std::optional<std::expected<std::vector<std::uint8_t>, LineReaderError>>;

  RawItem read_item();
  // Reads more bytes behind the buffered ones; false at the end of input.
  std::expected<bool, IoError> fill();

  std::unique_ptr<ByteReader> reader_;
  std::size_t max_line_length_;
  std::vector<std::uint8_t> buffer_;  // bytes [start_, end_) are unread
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::size_t scanned_ = 0;  // bytes after start_ known to hold no LF
  bool input_ended_ = false;
  bool finished_ = false;              // nothing more to read: end or error seen
  std::optional<RawItem> look_ahead_;  // read ahead of the line last returned
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LINE_READER_TEXT_LINE_READER_H_

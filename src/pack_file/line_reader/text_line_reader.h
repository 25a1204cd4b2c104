// TextLineReader: cuts a byte stream into UTF-8 lines, where Java's
// BufferedReader.readLine (the game's line reader) cuts them.
//
// A line ends at an LF, at a CR followed by an LF, or at a lone CR; the end
// belongs to no line. The bytes after the last end form a last line unless
// they are empty, so a file ending in a line end has no empty last line. A
// line whose bytes, with the CR that ends it if any, number more than the
// maximum is an error, as is a line that is not UTF-8. Each line says
// whether it is the last item: the reader looks one item ahead, so a line
// followed by an error is not last. After an error the reader yields
// nothing more.
//
// At most one line plus one looked-ahead line is held, each bounded by the
// maximum length. Each byte is searched by memchr at most twice: once for
// an LF and once for a CR.
#ifndef MARROWKIT_SRC_PACK_FILE_LINE_READER_TEXT_LINE_READER_H_
#define MARROWKIT_SRC_PACK_FILE_LINE_READER_TEXT_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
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

  // How far the next of one byte value has been looked for in the buffer,
  // so that no byte is searched for it twice: none lies in [the read
  // position, at); when `found`, it is at `at`.
  struct ByteSearch {
    std::uint8_t byte;
    std::size_t at = 0;
    bool found = false;

    // The offset of the first `byte` in [from, to) of `data`, or `to`.
    std::size_t find(const std::uint8_t* data, std::size_t from, std::size_t to) {
      if (at < from) {
        at = from;
        found = false;
      }
      if (!found && at < to) {
        if (const void* hit = std::memchr(data + at, byte, to - at)) {
          at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
          found = true;
        } else {
          at = to;
        }
      }
      return found && at < to ? at : to;
    }
    // The buffer's bytes moved `by` towards its start.
    void shift(std::size_t by) {
      found = found && at >= by;
      at = at >= by ? at - by : 0;
    }
  };

  RawItem read_item();
  // Reads more bytes behind the buffered ones; false at the end of input.
  std::expected<bool, IoError> fill();

  std::unique_ptr<ByteReader> reader_;
  std::size_t max_line_length_;
  std::vector<std::uint8_t> buffer_;  // bytes [start_, end_) are unread
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  ByteSearch line_feed_{'\n'};
  ByteSearch carriage_return_{'\r'};
  bool skip_line_feed_ = false;  // the last line ended in a CR
  bool input_ended_ = false;
  bool finished_ = false;              // nothing more to read: end or error seen
  std::optional<RawItem> look_ahead_;  // read ahead of the line last returned
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LINE_READER_TEXT_LINE_READER_H_

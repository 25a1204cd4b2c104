// JsonCommentStripper: a byte filter under the JSON reader that lets it read
// JSON text with comments. Every byte passes unchanged, except that each
// byte of a comment outside a string comes out as a space, so the text
// keeps its length and every byte its line and column.
//
// Comments are "/*" to the first "*/", "//" to the end of the line and "#"
// to the end of the line, each enabled by its setting; a line ends at a
// line feed or a carriage return. The line feed that ends a line comment is
// kept; everything else of a comment (line feeds of block comments, the
// carriage return that ends a line comment, each byte of a multi-byte
// character) becomes a space. A "/" outside a string
// that starts no enabled comment is an error in place of the byte after it;
// input that ends inside a string, a block comment or right after such a
// "/" is an error too. The one error is an IoError of kind kInvalidData,
// text "invalid data", with no position. After it the stripper is not used
// again.
//
// It works on the bytes in place: a block is either a run of the input
// itself or a run of spaces from a constant buffer; nothing is copied or
// allocated.
#ifndef MARROWKIT_SRC_JSON_JSON_COMMENT_STRIPPER_H_
#define MARROWKIT_SRC_JSON_JSON_COMMENT_STRIPPER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "src/json/json_byte_source.h"
#include "src/util/io_error.h"

namespace marrowkit {

struct CommentSettings {
  bool block_comments = true;
  bool slash_line_comments = true;
  bool hash_line_comments = true;
};

class JsonCommentStripper final : public JsonByteSource {
 public:
  enum class State : std::uint8_t {
    kTop,                   // outside strings and comments
    kInString,              // inside a JSON string
    kStringEscape,          // the byte before was a backslash inside a string
    kAfterSlash,            // a "/" outside a string; a comment must follow
    kInBlockComment,        // inside "/* ... */"
    kMaybeBlockCommentEnd,  // inside a block comment, after a "*"
    kInLineComment,         // inside a comment that runs to the end of the line
  };

  // Starts at the first byte of `bytes` (which must outlive the stripper),
  // in kTop.
  JsonCommentStripper(std::span<const std::uint8_t> bytes, CommentSettings settings)
      : bytes_(bytes), settings_(settings) {}

  // The next run of output bytes; empty at the end of input.
  std::expected<std::span<const std::uint8_t>, IoError> next_block() override;

 private:
  std::span<const std::uint8_t> bytes_;
  CommentSettings settings_;
  std::size_t position_ = 0;
  State state_ = State::kTop;
};

// The stripper's one error: kind kInvalidData, "invalid data".
IoError json_comment_stripper_error();

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_JSON_JSON_COMMENT_STRIPPER_H_

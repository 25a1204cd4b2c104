// The output of a line that a line-based kind keeps: the line's bytes, then
// one LF exactly when the reader flagged the line as not its last item. A
// file whose last line is kept thus ends without an LF; one whose last lines
// are dropped ends with the LF of the last kept line. No CR is ever added.
#ifndef MARROWKIT_SRC_PACK_FILE_LINE_READER_KEPT_LINE_H_
#define MARROWKIT_SRC_PACK_FILE_LINE_READER_KEPT_LINE_H_

#include <cstddef>
#include <string_view>

#include "src/pack_file/line_reader/text_line_reader.h"
#include "src/util/shared_bytes.h"

namespace marrowkit {

// The whole line less its first `skip` bytes (a removed byte order mark).
SharedBytes kept_line(TextLine line, std::size_t skip);

// `part` of a line (a trimmed command, say).
SharedBytes kept_line_part(std::string_view part, bool is_last);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LINE_READER_KEPT_LINE_H_

// Trimming by the Unicode White_Space property, for UTF-8 text.
#ifndef MARROWKIT_SRC_PACK_FILE_LINE_READER_WHITE_SPACE_H_
#define MARROWKIT_SRC_PACK_FILE_LINE_READER_WHITE_SPACE_H_

#include <string_view>

namespace marrowkit {

// `text` (valid UTF-8, shorter than 2 GiB) without its leading and
// trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LINE_READER_WHITE_SPACE_H_

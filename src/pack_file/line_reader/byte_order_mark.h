// The UTF-8 encoding of U+FEFF, which some editors put at the start of a
// text file.
#ifndef MARROWKIT_SRC_PACK_FILE_LINE_READER_BYTE_ORDER_MARK_H_
#define MARROWKIT_SRC_PACK_FILE_LINE_READER_BYTE_ORDER_MARK_H_

#include <string_view>

namespace marrowkit {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LINE_READER_BYTE_ORDER_MARK_H_

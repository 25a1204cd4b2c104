// Writing key-value pairs as minified Java properties text in windows-1252,
// one "key=value" line each, ended by LF. Keys and values are escaped the
// same way, so java.util.Properties.load reads back exactly the pair:
// tab, LF, form feed and CR as \t \n \f \r; space, "!", "#", ":", "=" and
// backslash behind a backslash; other characters below U+0020, and those
// windows-1252 cannot represent, as \u with four lower-case hex digits (a
// UTF-16 surrogate pair above U+FFFF); everything else as its byte.
#ifndef MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_JAVA_PROPERTIES_WRITER_H_
#define MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_JAVA_PROPERTIES_WRITER_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace marrowkit {

// Appends "key=value" and an LF to `out`.
void append_properties_pair(std::u32string_view key, std::u32string_view value, std::vector<std::uint8_t>& out);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_JAVA_PROPERTIES_WRITER_H_

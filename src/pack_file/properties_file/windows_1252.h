// The windows-1252 encoding as the WHATWG Encoding Standard defines it:
// every byte decodes (the five bytes the code page leaves undefined decode
// to the C1 controls of the same value), and encoding is the exact inverse.
#ifndef MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_WINDOWS_1252_H_
#define MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_WINDOWS_1252_H_

#include <cstdint>
#include <optional>

namespace marrowkit {

char32_t decode_windows_1252(std::uint8_t byte);

// The byte of `c`, or nullopt when windows-1252 cannot represent it.
std::optional<std::uint8_t> encode_windows_1252(char32_t c);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_WINDOWS_1252_H_

// UUID text as users and the operating system write it, read into its 128-bit
// number (the bytes in text order, the first two digits most significant).
// Accepted forms, hexadecimal digits in either case:
//   32 digits                      0123456789abcdef0123456789ABCDEF
//   36 characters, 8-4-4-4-12      01234567-89ab-cdef-0123-456789abcdef
//   the same in braces (38)        {01234567-89ab-cdef-0123-456789abcdef}
//   the same after "urn:uuid:" (45)
// Anything else is no UUID.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_UUID_TEXT_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_UUID_TEXT_H_

#include <optional>
#include <string_view>

namespace marrowkit {

using Uint128 = unsigned __int128;

std::optional<Uint128> parse_uuid_text(std::string_view text);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_UUID_TEXT_H_

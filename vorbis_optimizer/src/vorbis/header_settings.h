// VorbisHeaderSettings: what the optimizer does with the comment header's
// user comments and vendor string.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_HEADER_SETTINGS_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_HEADER_SETTINGS_H_

#include <cstdint>
#include <string_view>

namespace sablewren {

enum class UserCommentPolicy : std::uint8_t {
  // Copy the user comments.
  kKeep = 0,
  // Write none.
  kDrop = 1,
};

enum class VendorStringPolicy : std::uint8_t {
  // The input's vendor string, byte for byte.
  kKeep = 0,
  // kLongVendorTag alone.
  kReplaceWithLongTag = 1,
  // The input's vendor string, then "; " and kLongVendorTag, unless it
  // already ends with "; " and one of the two tags.
  kAppendLongTag = 2,
  // The same with kShortVendorTag.
  kAppendShortTag = 3,
  // The empty string.
  kClear = 4,
};

inline constexpr std::string_view kLongVendorTag = "Sablewren v0.1.4 (2023-06-25)";
inline constexpr std::string_view kShortVendorTag = "SW v0.1.4";

struct VorbisHeaderSettings {
  UserCommentPolicy user_comment_policy = UserCommentPolicy::kKeep;
  VendorStringPolicy vendor_string_policy = VendorStringPolicy::kKeep;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_HEADER_SETTINGS_H_

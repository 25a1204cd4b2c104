/*
 * Checks a path's bytes before wrapping them, and turns the two reasons for refusal into message
 * and debug text.
 */
#include "src/vfs/relative_path.h"

#include "src/util/utf8.h"

namespace marrowkit {

std::string RelativePathError::text() const {
  switch (variant_) {
    case Variant::kNonUnicode:
      return "The path contains non UTF-8 characters: " + lossy_path_;
    case Variant::kTooBig:
      break;
  }
  // Reached by the break for kTooBig; standing after the switch, it also gives every path a return
  // value.
  return "The path exceeds the 65535 bytes size limit";
}

std::string RelativePathError::debug_text() const {
  if (variant_ == Variant::kTooBig) return "TooBig";
  return "NonUnicode(\"" + lossy_path_ + "\")";
}

std::expected<RelativePath, RelativePathError> RelativePath::create(std::string_view relative_part) {
  if (!is_valid_utf8(relative_part)) {
    return std::unexpected(RelativePathError::non_unicode(utf8_lossy(relative_part)));
  }
  // Bytes count, not characters: 65535 pass, 65536 fail.
  if (relative_part.size() > kMaxBytes) return std::unexpected(RelativePathError::too_big());
  return RelativePath(std::string(relative_part));
}

}  // namespace marrowkit

// RelativePath: a pack file's path below the pack directory as UTF-8 text,
// its components joined with "/" (no leading or trailing "/"), at most
// 65535 bytes long. It is the base of the file's ZIP entry name and the
// path its notification shows. RelativePathError says why a path cannot be
// expressed that way.
#ifndef MARROWKIT_SRC_VFS_RELATIVE_PATH_H_
#define MARROWKIT_SRC_VFS_RELATIVE_PATH_H_

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace marrowkit {

class RelativePathError {
 public:
  enum class Variant { kNonUnicode, kTooBig };

  // `lossy_path`: the relative part with every invalid sequence replaced
  // by U+FFFD.
  static RelativePathError non_unicode(std::string lossy_path) {
    return RelativePathError(Variant::kNonUnicode, std::move(lossy_path));
  }
  static RelativePathError too_big() {
    return RelativePathError(Variant::kTooBig, {});
  }

  Variant variant() const {
    return variant_;
  }
  // "The path contains non UTF-8 characters: <path>" or
  // "The path exceeds the 65535 bytes size limit".
  std::string text() const;
  // `NonUnicode("<path>")` or `TooBig`.
  std::string debug_text() const;

  friend bool operator==(const RelativePathError&, const RelativePathError&) = default;

 private:
  RelativePathError(Variant variant, std::string lossy_path) : variant_(variant), lossy_path_(std::move(lossy_path)) {}

  Variant variant_;
  std::string lossy_path_;
};

class RelativePath {
 public:
  static constexpr std::size_t kMaxBytes = 65535;

  // `relative_part`: the path below the pack directory in the operating
  // system's form, which on Linux already separates components with "/".
  // Fails with NonUnicode when it is not valid UTF-8, else with TooBig
  // when it is longer than kMaxBytes.
  static std::expected<RelativePath, RelativePathError> create(std::string_view relative_part);

  const std::string& text() const {
    return text_;
  }
  operator std::string_view() const {
    return text_;
  }

  friend bool operator==(const RelativePath&, const RelativePath&) = default;

 private:
  explicit RelativePath(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_VFS_RELATIVE_PATH_H_

// The name under which a processed pack file is stored and reported: its
// relative path, with the extension of the last component replaced by the
// kind's canonical extension when it has one.
#ifndef MARROWKIT_SRC_PACK_FILE_ENTRY_NAME_H_
#define MARROWKIT_SRC_PACK_FILE_ENTRY_NAME_H_

#include <optional>
#include <string>
#include <string_view>

namespace marrowkit {

// Without a canonical extension, `relative_path` itself. Otherwise the
// path up to the end of the last component's stem, ".", and the
// extension; the stem is the component before its last ".", or the whole
// component when it has no ".", when its only "." is its first character
// (".x"), or when it is "..".
std::string entry_name(std::string_view relative_path, std::optional<std::string_view> canonical_extension);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_ENTRY_NAME_H_

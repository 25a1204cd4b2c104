// The check that every "%" of a translated text belongs to a format
// specifier that Java's Formatter accepts ("%s", "%1$s", "%%", "%.2f",
// "%tY", ...). Digits may be any Unicode decimal digits, as Java allows.
#ifndef MARROWKIT_SRC_PACK_FILE_LEGACY_LANG_FILE_JAVA_FORMAT_SPECIFIERS_H_
#define MARROWKIT_SRC_PACK_FILE_LEGACY_LANG_FILE_JAVA_FORMAT_SPECIFIERS_H_

#include <string_view>

namespace marrowkit {

// Whether no "%" of `text` (UTF-8) lies outside the format specifiers
// found in it from left to right, leftmost first, without overlap. The
// pattern is compiled once per process on first use.
bool has_only_valid_format_specifiers(std::string_view text);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_LEGACY_LANG_FILE_JAVA_FORMAT_SPECIFIERS_H_

// `#moj_import` placeholders: how a shader that includes the game's shader
// files is parsed and printed without them.
//
// ImportPlaceholderFileSystem is the FileSystem a Preprocessor is given. It
// never touches the disk: every path exists, and reading one gives a single
// placeholder line, "#pragma " + the placeholder name + " " + the path
// (kMojImportPlaceholderPrefix and the path, no line end). The pragma passes
// through parsing and printing like any other. The preprocessor's only
// include directory is kRelativeMarker, so an angle-bracket import resolves
// to the marker, a backslash and the path as written, and a quoted one to the
// path as written (the source's directory is empty); an absolute path, or
// one that begins with a separator, replaces the marker.
//
// restore_moj_imports turns each printed placeholder line back into the
// `#moj_import` line that produced it: the angle form when the path lies
// under the marker, the quoted form otherwise.
#ifndef MARROWKIT_SRC_GLSL_MOJ_IMPORT_PLACEHOLDERS_H_
#define MARROWKIT_SRC_GLSL_MOJ_IMPORT_PLACEHOLDERS_H_

#include <expected>
#include <string>
#include <string_view>

#include "src/glsl/file_system.h"

namespace marrowkit::glsl {

// Ends in one blank; every comparison covers the whole of it.
inline constexpr std::string_view kMojImportPlaceholderPrefix =
    "#pragma __MARROWKIT_INTERNAL_MOJ_IMPORT_PLACEHOLDER_11644 ";
// The include directory of the angle form.
inline constexpr std::string_view kRelativeMarker = "__marrowkit_internal_relative_marker#45849";

class ImportPlaceholderFileSystem final : public FileSystem {
 public:
  // `imports_seen` is set whenever a placeholder is read; it must outlive
  // this file system.
  explicit ImportPlaceholderFileSystem(bool& imports_seen) : imports_seen_(imports_seen) {}

  // The path itself.
  std::expected<std::string, std::string> canonicalize(std::string_view path) override;
  // Always true.
  bool exists(std::string_view path) override;
  // kMojImportPlaceholderPrefix followed by the path; sets imports_seen.
  // The path must be valid UTF-8 (it comes from the shader's text and the
  // marker); anything else is an internal error.
  std::expected<std::string, std::string> read(std::string_view canonical_path) override;

 private:
  bool& imports_seen_;
};

// Splits `printed` at every line feed, restores each piece with
// restore_moj_import_line and joins them with line feeds again: the same
// number of lines, a final line feed kept.
std::string restore_moj_imports(std::string_view printed);

// One line: after leading tabs, line feeds, form feeds, carriage returns and
// spaces (no other white space), a line that begins with
// kMojImportPlaceholderPrefix becomes "#moj_import <NAME>" when the rest is
// kRelativeMarker, a backslash and NAME, else "#moj_import \"PATH\"" with
// the whole rest as PATH. The skipped characters are dropped. Any other
// line comes back unchanged.
std::string restore_moj_import_line(std::string_view line);

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_MOJ_IMPORT_PLACEHOLDERS_H_

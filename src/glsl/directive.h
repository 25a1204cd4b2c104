// Preprocessor directives: the four that can stand in a syntax tree as
// nodes (#version, #extension, #pragma and, in a parse without
// preprocessing, #moj_import), and Directive, one entry of the list of
// every directive that a preprocessing run executed.
#ifndef MARROWKIT_SRC_GLSL_DIRECTIVE_H_
#define MARROWKIT_SRC_GLSL_DIRECTIVE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "src/glsl/source_span.h"

namespace marrowkit::glsl {

// #version NUMBER [PROFILE]
struct VersionDirective {
  std::uint32_t number = 110;
  // "core", "compatibility", "es", or empty when the line names none.
  std::string profile;
};

enum class ExtensionBehavior : std::uint8_t { kRequire, kEnable, kWarn, kDisable };
// "require", "enable", "warn" or "disable".
std::string_view extension_behavior_name(ExtensionBehavior behavior);

// #extension NAME : BEHAVIOR
struct ExtensionDirective {
  std::string name;
  ExtensionBehavior behavior = ExtensionBehavior::kEnable;
};

// #pragma TEXT: the rest of the line exactly as written, from after the
// white space that follows "pragma" (comments closed on the line stay in
// it). Printed as "#pragma " + text, so it comes back unchanged.
struct PragmaDirective {
  std::string text;
};

// #moj_import <PATH> or #moj_import "PATH", the path as written.
struct MojImportDirective {
  std::string path;
  bool angle_brackets = false;
};

using DirectiveNode = std::variant<VersionDirective, ExtensionDirective, PragmaDirective, MojImportDirective>;

enum class DirectiveKind : std::uint8_t {
  kEmpty,  // a line holding only "#"
  kDefine,
  kUndef,
  kIf,
  kIfdef,
  kIfndef,
  kElif,
  kElse,
  kEndif,
  kLine,
  kVersion,
  kExtension,
  kPragma,
  kMojImport,
};

struct Directive {
  DirectiveKind kind = DirectiveKind::kEmpty;
  // Everything after the directive's name as written, without the white
  // space around it; for #pragma, #error and #moj_import the rest of the
  // line exactly (trailing blanks kept).
  std::string text;
  // The source it stands in; `start` is the offset of its "#", `end` that
  // of its line end (or of the end of the text).
  SourceSpan span;
  // The parsed directive for kVersion, kExtension, kPragma and kMojImport.
  std::optional<DirectiveNode> node;
};

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_DIRECTIVE_H_

// Preprocessor: the full parse of GLSL. It runs the C-style preprocessor
// with GLSL's rules over a registered source (object- and function-like
// macros, "##", #if expressions with `defined`, conditional blocks, #line,
// #error; __LINE__, __FILE__, __VERSION__ and the profile macros
// GL_core_profile, GL_compatibility_profile, GL_ES and GL_es_profile), reads
// the targets of `#moj_import` through the caller's FileSystem, and parses
// the result as a translation unit.
//
// The first #version line chooses the keywords and the profile macros, and
// each sets __VERSION__; #extension and #pragma lines have no effect. These,
// and every other directive met outside a skipped block, are listed with
// their positions. The translation unit holds no directive nodes;
// insert_directives (directive_insertion.h) can put them back.
//
// `#moj_import <PATH>` joins PATH to each include directory in turn and
// takes the first result that exists; `#moj_import "PATH"` tries the
// directory of the including file first (a registered source has the empty
// directory), then the include directories. Joining follows the Windows
// path rules (windows_path.h) on every host. An included file is read once
// per parse, however often it is included, and gets a source number of its
// own. A target that is found nowhere fails with "'#moj_import' : could not
// find file for " and the path.
//
// Errors name their position. Nesting and expansion are bounded
// (depth_limits.h): hostile input is a SyntaxError, never a deep recursion.
// A Preprocessor is used by one thread at a time; separate preprocessors
// share nothing.
#ifndef MARROWKIT_SRC_GLSL_PREPROCESSOR_H_
#define MARROWKIT_SRC_GLSL_PREPROCESSOR_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/glsl/ast.h"
#include "src/glsl/directive.h"
#include "src/glsl/file_system.h"
#include "src/glsl/parse_options.h"
#include "src/glsl/syntax_error.h"

namespace marrowkit::glsl {

struct PreprocessedTranslationUnit {
  // Macros expanded, only the active parts of conditional blocks, no
  // directive nodes.
  TranslationUnit unit;
  // Every directive met outside skipped blocks, in the order met, those of
  // included files among them (after the #moj_import that included them).
  std::vector<Directive> directives;
};

class Preprocessor {
 public:
  // `file_system` must outlive the preprocessor.
  Preprocessor(FileSystem& file_system, std::vector<std::string> include_directories);

  // Registers a text with no path (its directory is empty). `text` must
  // outlive the preprocessor. Returns its source number: 0, then 1, ...
  std::uint32_t add_source(std::string_view text);

  // Preprocesses and parses a registered source.
  std::expected<PreprocessedTranslationUnit, SyntaxError> parse(std::uint32_t source, const ParseOptions& options);

 private:
  friend class PreprocessingRun;

  FileSystem& file_system_;
  std::vector<std::string> include_directories_;
  std::vector<std::pair<std::uint32_t, std::string_view>> sources_;
  std::uint32_t next_source_ = 0;
};

// Registers `text` with a new preprocessor over `file_system` and parses it:
// the whole full parse as one call from bytes to a result.
std::expected<PreprocessedTranslationUnit, SyntaxError> preprocess_and_parse(
    std::string_view text, FileSystem& file_system, std::vector<std::string> include_directories,
    const ParseOptions& options);

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_PREPROCESSOR_H_

// Putting the directives of a full parse back into its translation unit.
#ifndef MARROWKIT_SRC_GLSL_DIRECTIVE_INSERTION_H_
#define MARROWKIT_SRC_GLSL_DIRECTIVE_INSERTION_H_

#include <span>

#include "src/glsl/ast.h"
#include "src/glsl/directive.h"

namespace marrowkit::glsl {

// Inserts the #version, #extension and #pragma directives of `directives`
// (a directive list of Preprocessor::parse) into `unit`, the translation
// unit of the same parse. Other directives become no nodes, but still move
// the cursor:
// - The walk takes the directives in order, with a cursor on the
//   declarations that starts at the first one. For each directive, the
//   cursor first moves past every declaration of the directive's source
//   that starts before the directive's end; then the directive's node, if it
//   has one, is inserted before the declaration under the cursor. A
//   directive of an included file never moves the cursor.
// - Past the last declaration, the remaining nodes are appended in order.
// - Only the first #version becomes a node. It takes the highest version
//   number of all #version directives, and the profile of the first one
//   that names a profile.
// Each node takes the span of its directive.
void insert_directives(TranslationUnit& unit, std::span<const Directive> directives);

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_DIRECTIVE_INSERTION_H_

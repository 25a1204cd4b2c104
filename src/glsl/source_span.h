// SourceSpan: where a token or a syntax-tree node stands. Offsets count bytes
// of the original text of one source (line continuations included), so a
// span can be looked up in the text it came from. Text that a macro
// expansion produced takes the span of the macro's name at the outermost
// invocation.
#ifndef MARROWKIT_SRC_GLSL_SOURCE_SPAN_H_
#define MARROWKIT_SRC_GLSL_SOURCE_SPAN_H_

#include <cstdint>

namespace marrowkit::glsl {

struct SourceSpan {
  // The number of the source: a text registered with a Preprocessor, a file
  // that one of its `#moj_import` lines included, or the source number of
  // the parse options for a parse without preprocessing.
  std::uint32_t source = 0;
  // Offset of the first byte.
  std::uint32_t start = 0;
  // Offset just past the last byte.
  std::uint32_t end = 0;

  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_SOURCE_SPAN_H_

// The limits that turn hostile input into a SyntaxError instead of deep
// recursion or unbounded growth. Real shaders stay far below all of them;
// at these values a parse, a print and the destruction of the tree fit in
// 4 MiB of stack, sanitizers included: the part of a worker's stack that
// every task may take (the rest is to spare).
#ifndef MARROWKIT_SRC_GLSL_DEPTH_LIMITS_H_
#define MARROWKIT_SRC_GLSL_DEPTH_LIMITS_H_

#include <cstddef>

namespace marrowkit::glsl {

// Syntactic nesting in the parser and in #if expressions: parentheses,
// brackets, braces, nested statements, initializer lists and unary
// operators, counted together.
inline constexpr int kMaxNestingDepth = 512;
// The depth of an expression tree (a long chain such as a+b+c+... is deep
// without any nesting in the text).
inline constexpr int kMaxExpressionDepth = 1024;
// Macro expansions being rescanned inside one another.
inline constexpr int kMaxMacroNesting = 256;
// Macro arguments being expanded inside one another, as in f(f(f(x))).
inline constexpr int kMaxMacroArgumentNesting = 64;
// Files included inside one another by `#moj_import`.
inline constexpr int kMaxIncludeDepth = 64;
// Tokens that macro expansion may produce in one parse.
inline constexpr std::size_t kMaxExpandedTokens = std::size_t{1} << 20;

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_DEPTH_LIMITS_H_

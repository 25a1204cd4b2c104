// The value of an #if or #elif expression: C's integer operators without
// the conditional and comma operators, `defined NAME` and `defined(NAME)`,
// decimal, octal and hexadecimal integers (a "u" suffix allowed), and 0 for
// any other name. Internal to the GLSL library.
#ifndef MARROWKIT_SRC_GLSL_CONDITION_EVALUATOR_H_
#define MARROWKIT_SRC_GLSL_CONDITION_EVALUATOR_H_

#include <expected>
#include <span>

#include "src/glsl/macro_expander.h"
#include "src/glsl/syntax_error.h"
#include "src/glsl/token.h"

namespace marrowkit::glsl {

// `tokens` are the line after macro expansion; `directive` is the "#if"
// or "#elif" name, the position of an error about an empty line.
std::expected<bool, SyntaxError> evaluate_condition(std::span<const Token> tokens, const ExpansionState& state,
                                                    const Token& directive);

// Parses an integer constant of GLSL (and of #if lines): decimal, octal
// with a leading 0, hexadecimal with 0x, then an optional "u" or "U".
// False when `text` is none or its value does not fit 64 bits.
bool parse_integer_constant(std::string_view text, std::uint64_t& value);

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_CONDITION_EVALUATOR_H_

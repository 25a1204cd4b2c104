// The source printer: a syntax tree back to GLSL text, driven by
// PrinterSettings. Comments and the source's layout are not kept; the
// text holds the tree's meaning exactly, so that it parses back to the same
// tree:
// - parentheses are written where precedence and associativity need them,
//   and nowhere else;
// - a space is written between two tokens wherever they would otherwise
//   read as one (a - -b, else x, 1. .x);
// - a block collapsed into its statement keeps its braces when an "else"
//   would otherwise bind to an if inside it;
// - number literals keep their kind: a float keeps its dot or exponent
//   (1.0 may become "1.", never "1").
// Printing is idempotent: text printed from a tree parses to a tree that
// prints to the same text.
//
// Directives stand on lines of their own in every preset: a line break is
// written before each (except at the very start of the output) and after
// each. A pending line break at the very end is not written.
#ifndef MARROWKIT_SRC_GLSL_PRINTER_H_
#define MARROWKIT_SRC_GLSL_PRINTER_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "src/glsl/ast.h"

namespace marrowkit::glsl {

// What is written after a construct. A line break is a line feed and the
// indentation of the current nesting level.
enum class Separator : std::uint8_t { kNothing, kSpace, kLineBreak };

struct PrinterSettings {
  // Written once per nesting level after each line break.
  std::string_view indentation;
  bool space_before_function_body_brace = false;
  bool line_break_after_open_brace = false;
  bool line_break_before_close_brace = false;
  bool line_break_after_close_brace = false;
  // Around the statement of a collapsed block, and of a statement written
  // without braces where a block could stand (as in if (a) x = 1;), which
  // also goes one level deeper.
  bool line_break_before_collapsed_statement = false;
  bool line_break_after_collapsed_statement = false;
  // Binary, assignment and conditional operators, and "=" of layouts.
  bool spaces_around_binary_operators = false;
  // A block that holds exactly one statement is printed as that statement.
  // Never a function body, a switch body, or a block whose statement is a
  // declaration or a case label.
  bool collapse_single_statement_blocks = false;
  // "} else" rather than "}else"; an else after an unbraced statement
  // starts its own line when line breaks follow statements.
  bool space_before_else = false;
  // After each comma of argument, parameter, declarator, layout and
  // initializer lists, and of the comma operator.
  bool space_after_list_comma = false;
  bool space_after_for_semicolon = false;
  bool spaces_inside_initializer_braces = false;
  // Between a statement's keyword and its "(", after its ")", and likewise
  // after "else", "do", a layout qualifier's ")" and before the brace of a
  // structure or an interface block.
  bool spaces_around_statement_parentheses = false;
  Separator after_struct_member = Separator::kNothing;
  Separator after_declaration = Separator::kNothing;
  Separator after_case_label = Separator::kNothing;
  Separator after_statement = Separator::kNothing;
  Separator after_function_definition = Separator::kNothing;
  // Float literals in their shortest form: no leading or trailing zeros,
  // no "f" suffix, no "+" or leading zeros in the exponent (0.50 -> .5,
  // 1.0 -> 1., 2.0e+03 -> 2e3). Other literals are always kept as written.
  bool shorten_float_literals = false;
};

// Prettify: four spaces per level, spaces around operators, a line per
// statement, literals as written.
inline constexpr PrinterSettings kReadablePrinterSettings{
    .indentation = "    ",
    .space_before_function_body_brace = true,
    .line_break_after_open_brace = true,
    .line_break_before_close_brace = true,
    .line_break_after_close_brace = true,
    .line_break_before_collapsed_statement = true,
    .line_break_after_collapsed_statement = true,
    .spaces_around_binary_operators = true,
    .collapse_single_statement_blocks = false,
    .space_before_else = true,
    .space_after_list_comma = true,
    .space_after_for_semicolon = true,
    .spaces_inside_initializer_braces = true,
    .spaces_around_statement_parentheses = true,
    .after_struct_member = Separator::kLineBreak,
    .after_declaration = Separator::kLineBreak,
    .after_case_label = Separator::kLineBreak,
    .after_statement = Separator::kLineBreak,
    .after_function_definition = Separator::kLineBreak,
    .shorten_float_literals = false,
};

// Minify: nothing that the grammar does not need, single-statement blocks
// collapsed, float literals shortened.
inline constexpr PrinterSettings kCompactPrinterSettings{
    .indentation = "",
    .collapse_single_statement_blocks = true,
    .shorten_float_literals = true,
};

// Each appends the text to `out`. "The very start of the output" is where
// `out` ended before the call.
void print_translation_unit(const TranslationUnit& unit, const PrinterSettings& settings, std::string& out);
void print_statement(const Statement& statement, const PrinterSettings& settings, std::string& out);
// The statements one after the other at the outermost level, each followed
// by its separator (but the last).
void print_statements(std::span<const StatementPtr> statements, const PrinterSettings& settings, std::string& out);
void print_expression(const Expression& expression, const PrinterSettings& settings, std::string& out);

// A float literal's text in its shortest form (see shorten_float_literals).
std::string shortest_float_literal(std::string_view text);

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_PRINTER_H_

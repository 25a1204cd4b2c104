/*
 * Gives the GLSL spelling of an operator by using its enumerator's value as an index into a
 * constant table.
 */
#include "src/glsl/ast.h"

#include <array>

namespace marrowkit::glsl {

std::string_view operator_text(UnaryOperator op) {
  // Entries must keep the enumerators' order. Prefix and postfix forms share a spelling:
  // kPreIncrement is 4 and kPostIncrement 6, and both find `++`.
  static constexpr std::array<std::string_view, 8> kTexts = {"+", "-", "!", "~", "++", "--", "++", "--"};
  return kTexts[static_cast<std::size_t>(op)];
}

std::string_view operator_text(BinaryOperator op) {
  static constexpr std::array<std::string_view, 20> kTexts = {
      "*", "/", "%", "+", "-", "<<", ">>", "<", ">", "<=", ">=", "==", "!=", "&", "^", "|", "&&", "^^", "||", ","};
  return kTexts[static_cast<std::size_t>(op)];
}

std::string_view operator_text(AssignmentOperator op) {
  static constexpr std::array<std::string_view, 11> kTexts = {
      "=", "*=", "/=", "%=", "+=", "-=", "<<=", ">>=", "&=", "^=", "|="};
  return kTexts[static_cast<std::size_t>(op)];
}

}  // namespace marrowkit::glsl

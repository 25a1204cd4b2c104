/*
 * Computes the integer value of a preprocessor condition straight from its tokens, by precedence
 * climbing and without a tree. evaluate_condition starts `binary` at the lowest precedence;
 * `binary` takes its operands from `unary`, which calls `primary`, and `primary` goes back to
 * `binary` for a parenthesis or to `unary` for a prefix operator. They share one cursor into the
 * tokens and one depth counter. An `evaluate` flag passes down with the calls, so a skipped
 * operand of || or && is still parsed in full but cannot fail on a division by zero. The first
 * error ends the whole evaluation.
 */
#include "src/glsl/condition_evaluator.h"

#include <cstdint>
#include <string>

#include "src/glsl/concat.h"
#include "src/glsl/depth_limits.h"

namespace marrowkit::glsl {
namespace {

struct BinaryOperator {
  std::string_view text;
  int precedence;
};

// A higher number binds tighter. The levels start at 1 because precedence_of returns 0 for a token
// that is no binary operator.
constexpr BinaryOperator kOperators[] = {
    {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
    {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10},
};

int precedence_of(const Token& token) {
  if (token.kind != TokenKind::kPunctuator) return 0;
  for (const BinaryOperator& op : kOperators) {
    if (op.text == token.text) return op.precedence;
  }
  return 0;
}

class Evaluator {
 public:
  Evaluator(std::span<const Token> tokens, const ExpansionState& state) : tokens_(tokens), state_(state) {}

  // Folds operators of at least `min_precedence` into the left value. The right side is parsed one
  // level higher, so equal operators group to the left: in 8 - 3 - 2 the inner call at level 10
  // stops before the second "-" (9), which gives 5 - 2 = 3. In 1 + 2 * 3 the inner call takes the
  // "*" (10), which gives 1 + 6 = 7.
  std::expected<std::int64_t, SyntaxError> binary(int min_precedence, bool evaluate) {
    auto left = unary(evaluate);
    if (!left) return left;
    while (position_ < tokens_.size()) {
      const Token& op = tokens_[position_];
      const int precedence = precedence_of(op);
      // The stopping token, such as ")", is not consumed; the caller decides whether it may stand
      // there.
      if (precedence == 0 || precedence < min_precedence) break;
      ++position_;
      // The right side of || and && is evaluated only when it decides.
      const bool evaluate_right = evaluate && !(op.text == "||" && *left != 0) && !(op.text == "&&" && *left == 0);
      // Even a skipped side has to be parsed, to move the cursor past it and to report its syntax
      // errors.
      auto right = binary(precedence + 1, evaluate_right);
      if (!right) return right;
      auto value = apply(op, *left, *right, evaluate_right);
      if (!value) return value;
      *left = *value;
    }
    return left;
  }

  bool at_end() const {
    return position_ >= tokens_.size();
  }
  const Token* current() const {
    return at_end() ? nullptr : &tokens_[position_];
  }

 private:
  // Sums, differences, products and left shifts are done unsigned, so they wrap where signed
  // overflow would be undefined: INT64_MAX + 1 gives INT64_MIN.
  std::expected<std::int64_t, SyntaxError> apply(const Token& op, std::int64_t a, std::int64_t b, bool evaluate) {
    const auto ua = static_cast<std::uint64_t>(a);
    const auto ub = static_cast<std::uint64_t>(b);
    const std::string_view t = op.text;
    if (t == "||") return (a != 0 || b != 0) ? 1 : 0;
    if (t == "&&") return (a != 0 && b != 0) ? 1 : 0;
    if (t == "|") return a | b;
    if (t == "^") return a ^ b;
    if (t == "&") return a & b;
    if (t == "==") return a == b ? 1 : 0;
    if (t == "!=") return a != b ? 1 : 0;
    if (t == "<") return a < b ? 1 : 0;
    if (t == ">") return a > b ? 1 : 0;
    if (t == "<=") return a <= b ? 1 : 0;
    if (t == ">=") return a >= b ? 1 : 0;
    // The mask keeps the count within 0 to 63, as a shift by 64 or more is undefined: 1 << 65
    // becomes 1 << 1 = 2.
    if (t == "<<") return static_cast<std::int64_t>(ua << (ub & 63));
    if (t == ">>") return a >> (ub & 63);
    if (t == "+") return static_cast<std::int64_t>(ua + ub);
    if (t == "-") return static_cast<std::int64_t>(ua - ub);
    if (t == "*") return static_cast<std::int64_t>(ua * ub);
    // Only "/" and "%" get this far. In a skipped operand 0 serves as the result, since the left
    // side of the || or && has already decided: 0 && 1 / 0 is 0.
    if (b == 0) {
      if (!evaluate) return 0;
      return std::unexpected(state_.error_at(op, "division by zero in preprocessor expression"));
    }
    if (b == -1) return t == "/" ? static_cast<std::int64_t>(0 - ua) : 0;  // no overflow trap on INT64_MIN / -1
    return t == "/" ? a / b : a % b;
  }

  std::expected<std::int64_t, SyntaxError> unary(bool evaluate) {
    if (at_end()) return std::unexpected(end_error());
    const Token& token = tokens_[position_];
    // The operand itself counts as a level too, so a number inside 511 parentheses passes and one
    // inside 512 is refused. The error path leaves the counter raised, which has no effect because
    // the evaluation ends there.
    if (++depth_ > kMaxNestingDepth) {
      return std::unexpected(state_.error_at(token, "preprocessor expression nested too deeply"));
    }
    auto value = primary(token, evaluate);
    --depth_;
    return value;
  }

  std::expected<std::int64_t, SyntaxError> primary(const Token& token, bool evaluate) {
    ++position_;
    if (token.is("+") || token.is("-") || token.is("!") || token.is("~")) {
      // Reading the operand with `unary` makes a prefix operator bind tighter than any binary one:
      // -1 + 2 is (-1) + 2 = 1.
      auto operand = unary(evaluate);
      if (!operand) return operand;
      if (token.is("-")) return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(*operand));
      if (token.is("!")) return *operand == 0 ? 1 : 0;
      if (token.is("~")) return ~*operand;
      return operand;
    }
    if (token.is("(")) {
      // Level 1 admits every operator, and the inner call stops at ")" because that is not in the
      // table.
      auto inner = binary(1, evaluate);
      if (!inner) return inner;
      if (at_end() || !tokens_[position_].is(")")) return std::unexpected(expected_error("')'"));
      ++position_;
      return inner;
    }
    if (token.kind == TokenKind::kNumber) {
      std::uint64_t value = 0;
      if (!parse_integer_constant(token.text, value)) {
        return std::unexpected(
            state_.error_at(token, concat("'", token.text, "' is no integer constant in preprocessor expression")));
      }
      // A constant above INT64_MAX turns negative: 0xFFFFFFFFFFFFFFFF becomes -1.
      return static_cast<std::int64_t>(value);
    }
    if (token.kind == TokenKind::kIdentifier) {
      if (token.text != "defined") return 0;
      const bool parenthesized = !at_end() && tokens_[position_].is("(");
      if (parenthesized) ++position_;
      if (at_end() || tokens_[position_].kind != TokenKind::kIdentifier) {
        return std::unexpected(expected_error("a macro name after 'defined'"));
      }
      const bool is_defined = state_.find(tokens_[position_++].text) != nullptr;
      if (parenthesized) {
        if (at_end() || !tokens_[position_].is(")")) return std::unexpected(expected_error("')'"));
        ++position_;
      }
      return is_defined ? 1 : 0;
    }
    --position_;
    return std::unexpected(state_.error_at(token, concat("unexpected '", token.text, "' in preprocessor expression")));
  }

  // Needs at least one token, which evaluate_condition ensures by refusing an empty line first.
  SyntaxError end_error() const {
    const Token& last = tokens_.back();
    SyntaxError error = state_.error_at(last, "preprocessor expression ends early");
    return error;
  }

  SyntaxError expected_error(const std::string& what) const {
    if (at_end()) return end_error();
    const Token& token = tokens_[position_];
    return state_.error_at(token, concat("expected ", what, " but found '", token.text, "'"));
  }

  std::span<const Token> tokens_;
  const ExpansionState& state_;
  std::size_t position_ = 0;
  int depth_ = 0;
};

}  // namespace

// The size tests keep short forms apart: "0" stays decimal, "010" is octal 8, and a bare "0x" is
// read as octal and fails on the "x". After a failure `value` may hold a partial result.
bool parse_integer_constant(std::string_view text, std::uint64_t& value) {
  if (!text.empty() && (text.back() == 'u' || text.back() == 'U')) text.remove_suffix(1);
  if (text.empty()) return false;
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    if (digit >= base) return false;
    // Checks before multiplying that the next step fits: after 1844674407370955161 a decimal digit
    // 5 reaches exactly UINT64_MAX, while a 6 is refused.
    if (value > (UINT64_MAX - digit) / base) return false;
    value = value * base + digit;
  }
  return true;
}

std::expected<bool, SyntaxError> evaluate_condition(std::span<const Token> tokens, const ExpansionState& state,
                                                    const Token& directive) {
  if (tokens.empty()) {
    return std::unexpected(state.error_at(directive, concat("#", directive.text, " needs an expression")));
  }
  Evaluator evaluator(tokens, state);
  auto value = evaluator.binary(1, true);
  if (!value) return std::unexpected(std::move(value.error()));
  // Without this check a line such as "1 2" would count as 1.
  if (const Token* rest = evaluator.current()) {
    return std::unexpected(state.error_at(*rest, concat("unexpected '", rest->text, "' in preprocessor expression")));
  }
  return *value != 0;
}

}  // namespace marrowkit::glsl

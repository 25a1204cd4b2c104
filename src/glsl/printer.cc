/*
 * Writes a syntax tree back as GLSL text, with the parentheses the tree needs and the spacing that
 * PrinterSettings asks for. The Printer walks the tree and sends its tokens through write(), the
 * one place that appends to the output. Layout is lazy: space() and line_break() just note a
 * pending gap, and the next write() turns it into characters, so a gap can still be strengthened,
 * replaced or dropped. write() also adds a space where two tokens would otherwise read as one. The
 * print functions at the end each set up a Printer on the caller's string and call finish() to
 * drop the last gap.
 */
#include "src/glsl/printer.h"

#include <array>
#include <variant>

#include "src/glsl/concat.h"
#include "src/glsl/lexer.h"
#include "src/util/overloaded.h"

namespace marrowkit::glsl {
namespace {

// How loosely an expression binds: an operand is parenthesized when its
// level exceeds what its place allows.
constexpr int kPostfixLevel = 1;
// Levels 3 to 12 lie between this and kLogicalOrLevel and are given out by binary_level().
constexpr int kUnaryLevel = 2;
constexpr int kLogicalOrLevel = 13;
constexpr int kConditionalLevel = 14;
constexpr int kAssignmentLevel = 15;
constexpr int kCommaLevel = 16;

// A lower number binds tighter. The order must follow GLSL's precedence, because expression()
// decides on parentheses by comparing these numbers: in a * (b + c) the sum has level 4 where the
// product allows 2, so it is wrapped.
int binary_level(BinaryOperator op) {
  switch (op) {
    case BinaryOperator::kMultiply:
    case BinaryOperator::kDivide:
    case BinaryOperator::kModulo:
      return 3;
    case BinaryOperator::kAdd:
    case BinaryOperator::kSubtract:
      return 4;
    case BinaryOperator::kShiftLeft:
    case BinaryOperator::kShiftRight:
      return 5;
    case BinaryOperator::kLess:
    case BinaryOperator::kGreater:
    case BinaryOperator::kLessEqual:
    case BinaryOperator::kGreaterEqual:
      return 6;
    case BinaryOperator::kEqual:
    case BinaryOperator::kNotEqual:
      return 7;
    case BinaryOperator::kBitAnd:
      return 8;
    case BinaryOperator::kBitXor:
      return 9;
    case BinaryOperator::kBitOr:
      return 10;
    case BinaryOperator::kLogicalAnd:
      return 11;
    case BinaryOperator::kLogicalXor:
      return 12;
    case BinaryOperator::kLogicalOr:
      return kLogicalOrLevel;
    case BinaryOperator::kComma:
      return kCommaLevel;
  }
  // Not reached for the operators listed. As the loosest level, it would lead to extra parentheses
  // and not to missing ones.
  return kCommaLevel;
}

// The generic overload takes the node types not named here, such as identifiers, literals, calls
// and index expressions, which need no parentheses as operands.
int level_of(const Expression& expression) {
  return std::visit(Overloaded{
                        [](const Unary& node) {
                          return node.op == UnaryOperator::kPostIncrement || node.op == UnaryOperator::kPostDecrement
                                     ? kPostfixLevel
                                     : kUnaryLevel;
                        },
                        [](const Binary& node) { return binary_level(node.op); },
                        [](const Conditional&) { return kConditionalLevel; },
                        [](const Assignment&) { return kAssignmentLevel; },
                        [](const auto&) { return kPostfixLevel; },
                    },
                    expression.node);
}

// Pairs of characters that would lex as one token, or open a comment.
constexpr std::array<std::string_view, 22> kGluingPairs = {"++", "--", "+=", "-=", "*=", "/=", "%=", "<<",
                                                           ">>", "<=", ">=", "==", "!=", "&&", "||", "^^",
                                                           "&=", "|=", "^=", "//", "/*", "##"};

// The directive line of a directive node.
std::string directive_line(const DirectiveNode& node) {
  return std::visit(Overloaded{
                        [](const VersionDirective& d) {
                          return d.profile.empty() ? concat("#version ", std::to_string(d.number))
                                                   : concat("#version ", std::to_string(d.number), " ", d.profile);
                        },
                        [](const ExtensionDirective& d) {
                          return concat("#extension ", d.name, " : ", extension_behavior_name(d.behavior));
                        },
                        [](const PragmaDirective& d) { return concat("#pragma ", d.text); },
                        [](const MojImportDirective& d) {
                          return d.angle_brackets ? concat("#moj_import <", d.path, ">")
                                                  : concat("#moj_import \"", d.path, "\"");
                        },
                    },
                    node);
}

// Holds references to the settings and the output string, so both must outlive it. The members
// work by side effect on out_, pending_ and indent_, and a member that raises indent_ lowers it
// again before it returns.
class Printer {
 public:
  // The string may already hold text. start_ remembers where this printer's part begins, so that
  // its first token is not separated from, or glued to, what the caller put there.
  Printer(const PrinterSettings& settings, std::string& out) : settings_(settings), out_(out), start_(out.size()) {}

  void translation_unit(const TranslationUnit& unit) {
    for (const ExternalDeclaration& declaration : unit.declarations) {
      std::visit(Overloaded{
                     [&](const FunctionDefinition& definition) {
                       prototype(definition.prototype);
                       if (settings_.space_before_function_body_brace) space();
                       block(definition.body.statements);
                       // The closing brace may have left a line break pending already; a space
                       // asked for here does not weaken it.
                       separator(settings_.after_function_definition);
                     },
                     [&](const Declaration& node) {
                       this->declaration(node);
                       write(";");
                       separator(settings_.after_declaration);
                     },
                     [&](const DirectiveNode& node) { directive(node); },
                     [&](const EmptyDeclaration&) {
                       write(";");
                       separator(settings_.after_declaration);
                     },
                 },
                 declaration.node);
    }
  }

  // ---- Statements ----

  void statement(const Statement& node) {
    std::visit(
        Overloaded{
            [&](const CompoundStatement& compound) { block(compound.statements); },
            [&](const DeclarationStatement& declaration) {
              this->declaration(declaration.declaration);
              write(";");
              separator(settings_.after_declaration);
            },
            [&](const ExpressionStatement& expression) {
              // With kCommaLevel as the limit nothing is parenthesized, since no level is higher.
              // An empty statement prints as a lone ";".
              if (expression.expression) this->expression(*expression.expression, kCommaLevel);
              write(";");
              separator(settings_.after_statement);
            },
            [&](const IfStatement& branch) { if_statement(branch); },
            [&](const SwitchStatement& selection) { switch_statement(selection); },
            [&](const CaseLabel& label) { case_label(label); },
            [&](const WhileStatement& loop) {
              keyword_with_parentheses("while");
              condition(loop.condition);
              close_parenthesis();
              sub_statement(*loop.body, false);
            },
            [&](const DoWhileStatement& loop) {
              write("do");
              keyword_space();
              const bool braced = sub_statement(*loop.body, false);
              // Set directly and not through space(): the closing brace may have left a line break
              // pending, which space() would keep, and "while" is to follow on the same line.
              if (braced && settings_.space_before_else) pending_ = Pending::kSpace;
              keyword_with_parentheses("while");
              expression(*loop.condition, kCommaLevel);
              write(")");
              write(";");
              separator(settings_.after_statement);
            },
            [&](const ForStatement& loop) { for_statement(loop); },
            [&](const JumpStatement& jump) {
              static constexpr std::array<std::string_view, 4> kWords = {"continue", "break", "return", "discard"};
              // The words are indexed by the enumerator's value, so their order must match that of
              // the jump kinds.
              write(kWords[static_cast<std::size_t>(jump.kind)]);
              if (jump.value) expression(*jump.value, kCommaLevel);
              write(";");
              separator(settings_.after_statement);
            },
        },
        node.node);
  }

  // ---- Expressions ----

  void expression(const Expression& node, int max_level) {
    // max_level is the loosest level that can stand in this place without parentheses. The callers
    // below choose it from the operator and the side the operand is on.
    const bool parenthesize = level_of(node) > max_level;
    if (parenthesize) write("(");
    std::visit(Overloaded{
                   [&](const Identifier& identifier) { write(identifier.name); },
                   [&](const Literal& literal) { this->literal(literal); },
                   [&](const Unary& unary) {
                     if (unary.op == UnaryOperator::kPostIncrement || unary.op == UnaryOperator::kPostDecrement) {
                       // A postfix operator binds tighter than a prefix one, so a unary operand
                       // such as -a is wrapped here.
                       expression(*unary.operand, kPostfixLevel);
                       write(operator_text(unary.op));
                     } else {
                       write(operator_text(unary.op));
                       // Nested prefix operators need no parentheses. For a minus applied to -a,
                       // needs_space() keeps the two signs apart as "- -a".
                       expression(*unary.operand, kUnaryLevel);
                     }
                   },
                   [&](const Binary& binary) {
                     // Binary operators group to the left, so the left operand may have the same
                     // level and the right one must be tighter. (a - b) - c prints as a - b - c,
                     // while a - (b - c) keeps its parentheses because its right side has level 4
                     // and 3 is allowed.
                     const int level = binary_level(binary.op);
                     expression(*binary.left, level);
                     if (binary.op == BinaryOperator::kComma) {
                       list_comma();
                     } else {
                       binary_operator(operator_text(binary.op));
                     }
                     expression(*binary.right, level - 1);
                   },
                   [&](const Assignment& assignment) {
                     // Assignment groups to the right: a = (b = c) prints as a = b = c, since
                     // level 15 is allowed on the right, but an assignment as the target exceeds 2
                     // and is wrapped.
                     expression(*assignment.target, kUnaryLevel);
                     binary_operator(operator_text(assignment.op));
                     expression(*assignment.value, kAssignmentLevel);
                   },
                   [&](const Conditional& conditional) {
                     // A conditional used as the condition is wrapped, as 14 exceeds 13. The
                     // middle part is enclosed by "?" and ":" and takes any expression, while the
                     // last part excludes only the comma operator.
                     expression(*conditional.condition, kLogicalOrLevel);
                     binary_operator("?");
                     expression(*conditional.if_true, kCommaLevel);
                     binary_operator(":");
                     expression(*conditional.if_false, kAssignmentLevel);
                   },
                   [&](const Index& index) {
                     expression(*index.base, kPostfixLevel);
                     write("[");
                     // The index may be absent, which prints as "[]".
                     if (index.index) expression(*index.index, kCommaLevel);
                     write("]");
                   },
                   [&](const FieldSelection& selection) {
                     expression(*selection.base, kPostfixLevel);
                     write(".");
                     write(selection.field);
                   },
                   [&](const FunctionCall& call) {
                     expression(*call.callee, kPostfixLevel);
                     write("(");
                     for (std::size_t i = 0; i < call.arguments.size(); ++i) {
                       if (i > 0) list_comma();
                       // A comma expression as an argument is wrapped, or f((a, b)) would turn
                       // into a call with two arguments.
                       expression(*call.arguments[i], kAssignmentLevel);
                     }
                     write(")");
                   },
               },
               node.node);
    if (parenthesize) write(")");
  }

  // Drops the gap requested after the last token, so the output has no trailing space or line
  // break.
  void finish() {
    pending_ = Pending::kNothing;
  }

 private:
  enum class Pending : std::uint8_t { kNothing, kSpace, kLineBreak };

  // ---- Output ----

  bool at_start() const {
    return out_.size() == start_;
  }

  // Whether a space must stand between the last token and `next` so that
  // they do not read as one.
  bool needs_space(std::string_view next, bool next_is_number) const {
    // Text in front of start_ is not considered, so a caller that appends to a string has to
    // separate the two parts itself.
    if (at_start()) return false;
    const char a = last_char_;
    // `next` must not be empty: its first character is read here and its last one in write().
    const char b = next.front();
    if (is_identifier_char(a) && is_identifier_char(b)) return true;
    // Catches what the test above misses: a number may end in a dot, and "1." followed by a word,
    // or "1" followed by ".", would read on as part of the number.
    if (last_is_number_ && (is_identifier_char(b) || b == '.')) return true;
    // The reverse case, a number that begins with a dot: "return" and ".5" would join to
    // "return.5".
    if (next_is_number && b == '.' && (is_identifier_char(a) || a == '.')) return true;
    const char pair[2] = {a, b};
    // Just the last and the first character are compared, so "+" before "++" is split as well as
    // "+" before "+".
    for (const std::string_view glued : kGluingPairs) {
      if (glued == std::string_view(pair, 2)) return true;
    }
    return false;
  }

  void write(std::string_view token, bool is_number = false) {
    // A gap requested before the first token is dropped, so the output does not begin with an
    // empty line.
    if (at_start()) {
      pending_ = Pending::kNothing;
    } else if (pending_ == Pending::kLineBreak) {
      out_ += '\n';
      // Uses the indentation at the time the next token is written, not at the time the break was
      // requested. That is how close_brace() can lower indent_ after the last statement has asked
      // for its line break.
      for (int i = 0; i < indent_; ++i) out_ += settings_.indentation;
    } else if (pending_ == Pending::kSpace || needs_space(token, is_number)) {
      out_ += ' ';
    }
    pending_ = Pending::kNothing;
    out_ += token;
    last_char_ = token.back();
    last_is_number_ = is_number;
  }

  // Does not replace a pending line break, whereas line_break() replaces a pending space. The
  // stronger gap wins, whichever is asked for first.
  void space() {
    if (pending_ == Pending::kNothing) pending_ = Pending::kSpace;
  }
  void line_break() {
    pending_ = Pending::kLineBreak;
  }
  void separator(Separator kind) {
    if (kind == Separator::kSpace) space();
    if (kind == Separator::kLineBreak) line_break();
  }
  void list_comma() {
    write(",");
    if (settings_.space_after_list_comma) space();
  }
  void binary_operator(std::string_view op) {
    if (settings_.spaces_around_binary_operators) space();
    write(op);
    if (settings_.spaces_around_binary_operators) space();
  }
  void keyword_space() {
    if (settings_.spaces_around_statement_parentheses) space();
  }
  // KEYWORD (
  void keyword_with_parentheses(std::string_view keyword) {
    write(keyword);
    keyword_space();
    write("(");
  }
  // ) before a statement's body
  void close_parenthesis() {
    write(")");
    keyword_space();
  }

  void directive(const DirectiveNode& node) {
    // A directive has to stand on a line of its own, so the breaks before and after it do not
    // depend on the settings.
    if (!at_start()) line_break();
    write(directive_line(node));
    last_char_ = '\n';  // nothing glues to a directive line
    line_break();
  }

  void literal(const Literal& node) {
    // true and false are words, and the ordinary identifier rule keeps them apart from their
    // neighbours.
    const bool is_number = node.kind != LiteralKind::kBool;
    if (settings_.shorten_float_literals && (node.kind == LiteralKind::kFloat || node.kind == LiteralKind::kDouble)) {
      write(shortest_float_literal(node.text), true);
    } else {
      write(node.text, is_number);
    }
  }

  // ---- Statements ----

  void block(const std::vector<StatementPtr>& statements) {
    write("{");
    // Raised before the line break is written out, so the first statement is already indented.
    ++indent_;
    if (settings_.line_break_after_open_brace) line_break();
    for (const StatementPtr& node : statements) statement(*node);
    close_brace();
  }

  void close_brace() {
    // Lowered before "}" is written, which puts the brace at the level of the statement that owns
    // the block, even when the break comes from the last statement and not from here.
    --indent_;
    if (settings_.line_break_before_close_brace) line_break();
    write("}");
    if (settings_.line_break_after_close_brace) line_break();
  }

  // The one statement of a block that may be printed without its braces.
  static const Statement* collapsible(const CompoundStatement& compound) {
    // An empty block yields nullptr as well, so it keeps its braces.
    if (compound.statements.size() != 1) return nullptr;
    const Statement& only = *compound.statements[0];
    // A declaration or a case label is left inside its braces.
    if (std::holds_alternative<DeclarationStatement>(only.node) || std::holds_alternative<CaseLabel>(only.node)) {
      return nullptr;
    }
    return &only;
  }

  // Whether an "else" written right after the statement would bind to an
  // if inside it.
  static bool ends_in_open_if(const Statement& node) {
    if (const auto* branch = std::get_if<IfStatement>(&node.node)) {
      return branch->else_branch == nullptr || ends_in_open_if(*branch->else_branch);
    }
    if (const auto* loop = std::get_if<WhileStatement>(&node.node)) return ends_in_open_if(*loop->body);
    if (const auto* loop = std::get_if<ForStatement>(&node.node)) return ends_in_open_if(*loop->body);
    return false;
  }

  // The body of if, else, while, do and for. Returns whether it was printed
  // as a braced block.
  bool sub_statement(const Statement& body, bool else_follows) {
    const Statement* inner = &body;
    // Strips nested braces one level per turn when collapsing is on: { { x; } } ends with inner at
    // x;. With the setting off, a compound body is printed as a block on the first turn.
    while (const auto* compound = std::get_if<CompoundStatement>(&inner->node)) {
      const Statement* only = settings_.collapse_single_statement_blocks ? collapsible(*compound) : nullptr;
      if (only == nullptr || (else_follows && ends_in_open_if(*only))) {
        block(compound->statements);
        return true;
      }
      inner = only;
    }
    if (settings_.line_break_before_collapsed_statement) {
      // The extra level is meant for a statement on its own line; without that break the body
      // continues the line and keeps the indentation.
      ++indent_;
      line_break();
      statement(*inner);
      --indent_;
    } else {
      statement(*inner);
    }
    if (settings_.line_break_after_collapsed_statement) line_break();
    return false;
  }

  void if_statement(const IfStatement& branch) {
    keyword_with_parentheses("if");
    expression(*branch.condition, kCommaLevel);
    close_parenthesis();
    const bool braced = sub_statement(*branch.then_branch, branch.else_branch != nullptr);
    if (branch.else_branch == nullptr) return;
    // Overrides the line break that the closing brace may have left, so "else" follows on the
    // brace's line. After a body without braces the pending gap is left as it is.
    if (braced && settings_.space_before_else) pending_ = Pending::kSpace;
    write("else");
    // An if directly in the else branch is printed as "else if" at the same indentation, so a long
    // chain does not move to the right. The space is fixed, as the two words need one under any
    // settings.
    if (const auto* chained = std::get_if<IfStatement>(&branch.else_branch->node)) {
      space();
      if_statement(*chained);
      return;
    }
    keyword_space();
    sub_statement(*branch.else_branch, false);
  }

  void switch_statement(const SwitchStatement& selection) {
    keyword_with_parentheses("switch");
    expression(*selection.selector, kCommaLevel);
    close_parenthesis();
    write("{");
    ++indent_;
    if (settings_.line_break_after_open_brace) line_break();
    // Labels one level inside the braces, the statements after them one more.
    bool in_case = false;
    for (const StatementPtr& node : selection.body) {
      if (std::holds_alternative<CaseLabel>(node->node)) {
        // The break before the label is still pending, so lowering indent_ now moves the label
        // itself. For "case 0: x; case 1: y;" in a switch at level 0, the label is at 1, x at 2,
        // the next label at 1 and y at 2.
        if (in_case) --indent_;
        statement(*node);
        ++indent_;
        in_case = true;
      } else {
        statement(*node);
      }
    }
    // Undoes the level of the last label, so close_brace() finds the value it had after "{". A
    // body with no label raised nothing.
    if (in_case) --indent_;
    close_brace();
  }

  void case_label(const CaseLabel& label) {
    if (label.value) {
      write("case");
      expression(*label.value, kCommaLevel);
    } else {
      write("default");
    }
    write(":");
    separator(settings_.after_case_label);
  }

  void for_statement(const ForStatement& loop) {
    keyword_with_parentheses("for");
    // The init part is printed by hand and not through statement(), which would add a separator
    // chosen for whole statements after the ";". init itself must be set; an empty one is an
    // ExpressionStatement with no expression.
    if (const auto* declaration = std::get_if<DeclarationStatement>(&loop.init->node)) {
      this->declaration(declaration->declaration);
    } else if (const auto* init = std::get_if<ExpressionStatement>(&loop.init->node); init && init->expression) {
      expression(*init->expression, kCommaLevel);
    }
    write(";");
    if (loop.condition.has_value()) {
      // Asked for only when a condition follows, so an empty header prints as "for(;;)" with no
      // gaps between the semicolons.
      if (settings_.space_after_for_semicolon) space();
      condition(*loop.condition);
    }
    write(";");
    if (loop.increment) {
      if (settings_.space_after_for_semicolon) space();
      expression(*loop.increment, kCommaLevel);
    }
    close_parenthesis();
    sub_statement(*loop.body, false);
  }

  void condition(const Condition& node) {
    // A condition is either an expression or a declaration such as bool b = f(). In the second
    // case type and initializer must both be set, as they are dereferenced without a test.
    if (node.expression) {
      expression(*node.expression, kCommaLevel);
      return;
    }
    fully_specified_type(*node.type);
    space_before_name(node.type->specifier);
    write(node.name);
    binary_operator("=");
    initializer(*node.initializer);
  }

  // ---- Declarations ----

  void declaration(const Declaration& node) {
    // Does not write the closing ";", because what follows it depends on the place: a separator
    // after a statement or external declaration, but the condition in a for header.
    std::visit(Overloaded{
                   [&](const FunctionPrototype& function) { prototype(function); },
                   [&](const VariableDeclaration& variable) {
                     fully_specified_type(variable.type);
                     // A type declared alone, such as a named struct with no variables, is
                     // followed directly by ";" and needs no gap.
                     if (!variable.declarators.empty()) space_before_name(variable.type.specifier);
                     for (std::size_t i = 0; i < variable.declarators.size(); ++i) {
                       if (i > 0) list_comma();
                       const InitDeclarator& declarator = variable.declarators[i];
                       write(declarator.name);
                       if (declarator.array) array_specifier(*declarator.array);
                       if (declarator.initializer) {
                         binary_operator("=");
                         initializer(*declarator.initializer);
                       }
                     }
                   },
                   [&](const PrecisionDeclaration& precision) {
                     // The three words are written without asking for spaces; needs_space() puts
                     // them in because letters would meet.
                     write("precision");
                     write(precision.precision);
                     type_specifier(precision.type);
                   },
                   [&](const BlockDeclaration& block) {
                     type_qualifier(block.qualifier);
                     write(block.block_name);
                     // The gaps around the braces of a block follow the setting for statement
                     // parentheses, as there is no need for them in the syntax.
                     keyword_space();
                     fields(block.fields);
                     if (block.instance) {
                       keyword_space();
                       arrayed_name(*block.instance);
                     }
                   },
                   [&](const QualifierDeclaration& qualifiers) {
                     type_qualifier(qualifiers.qualifier);
                     for (std::size_t i = 0; i < qualifiers.names.size(); ++i) {
                       if (i > 0) list_comma();
                       write(qualifiers.names[i]);
                     }
                   },
               },
               node);
  }

  void prototype(const FunctionPrototype& function) {
    fully_specified_type(function.return_type);
    space_before_name(function.return_type.specifier);
    write(function.name);
    write("(");
    for (std::size_t i = 0; i < function.parameters.size(); ++i) {
      if (i > 0) list_comma();
      const FunctionParameter& parameter = function.parameters[i];
      type_qualifier(parameter.qualifier);
      type_specifier(parameter.type);
      // Unnamed parameters are legal in a prototype, and write() cannot take an empty token.
      if (!parameter.name.empty()) {
        space_before_name(parameter.type);
        write(parameter.name);
      }
      if (parameter.array) array_specifier(*parameter.array);
    }
    write(")");
  }

  // After a type that ends in "]" or "}", before the name it declares.
  void space_before_name(const TypeSpecifier& type) {
    // Other types end in a word, and needs_space() already separates that from the name. After a
    // bracket or brace the gap is optional: "float[2] a" and "float[2]a" mean the same.
    if (type.array || type.structure) keyword_space();
  }

  void fully_specified_type(const FullySpecifiedType& type) {
    type_qualifier(type.qualifier);
    type_specifier(type.specifier);
  }

  void type_qualifier(const TypeQualifier& qualifier) {
    // Items are written in the order of the tree. Neighbouring words are separated by
    // needs_space(), and just the forms that end in ")" ask for a gap.
    for (const QualifierItem& item : qualifier.items) {
      write(item.keyword);
      if (item.kind == QualifierKind::kLayout) {
        write("(");
        for (std::size_t i = 0; i < item.layout.size(); ++i) {
          if (i > 0) list_comma();
          write(item.layout[i].name);
          if (item.layout[i].value) {
            binary_operator("=");
            // A comma or an assignment in the value is wrapped; a bare comma would start the next
            // layout item.
            expression(*item.layout[i].value, kConditionalLevel);
          }
        }
        write(")");
        keyword_space();
      } else if (item.kind == QualifierKind::kSubroutine && item.subroutine_types.has_value()) {
        write("(");
        for (std::size_t i = 0; i < item.subroutine_types->size(); ++i) {
          if (i > 0) list_comma();
          write((*item.subroutine_types)[i]);
        }
        write(")");
        keyword_space();
      }
    }
  }

  void type_specifier(const TypeSpecifier& type) {
    if (type.structure) {
      write("struct");
      // An anonymous struct has no name to write, and an empty token must not reach write().
      if (!type.structure->name.empty()) write(type.structure->name);
      keyword_space();
      fields(type.structure->fields);
    } else {
      write(type.name);
    }
    // Dimensions that belong to the type come before the name, as in float[3] a; those of a
    // declarator are printed after it, as in float a[3].
    if (type.array) array_specifier(*type.array);
  }

  // Shared by structs and interface blocks. It does not use close_brace(), because a name or ";"
  // can follow the "}" and a line break after it would be out of place.
  void fields(const std::vector<StructField>& members) {
    write("{");
    ++indent_;
    if (settings_.line_break_after_open_brace) line_break();
    for (const StructField& field : members) {
      type_qualifier(field.qualifier);
      type_specifier(field.type);
      for (std::size_t i = 0; i < field.names.size(); ++i) {
        if (i > 0) list_comma();
        arrayed_name(field.names[i]);
      }
      write(";");
      separator(settings_.after_struct_member);
    }
    --indent_;
    if (settings_.line_break_before_close_brace) line_break();
    write("}");
  }

  void arrayed_name(const ArrayedName& name) {
    write(name.name);
    if (name.array) array_specifier(*name.array);
  }

  void array_specifier(const ArraySpecifier& array) {
    for (const ExpressionPtr& dimension : array.dimensions) {
      write("[");
      // A missing dimension is an unsized array and prints as "[]".
      if (dimension) expression(*dimension, kCommaLevel);
      write("]");
    }
  }

  void initializer(const Initializer& node) {
    if (node.expression) {
      // A comma expression is wrapped here, since a bare comma would be read as the start of the
      // next declarator or list element.
      expression(*node.expression, kAssignmentLevel);
      return;
    }
    write("{");
    // Requested just for a list with elements, so an empty one stays "{}".
    if (settings_.spaces_inside_initializer_braces && !node.list.empty()) space();
    for (std::size_t i = 0; i < node.list.size(); ++i) {
      if (i > 0) list_comma();
      initializer(node.list[i]);
    }
    if (settings_.spaces_inside_initializer_braces && !node.list.empty()) space();
    write("}");
  }

  const PrinterSettings& settings_;
  std::string& out_;
  // Length of the output string when the printer was made; at_start() compares against it.
  const std::size_t start_;
  // The gap owed before the next token. write() settles and clears it.
  Pending pending_ = Pending::kNothing;
  // Number of indentation strings put after a line break.
  int indent_ = 0;
  // The last character written. The initial line break glues to nothing.
  char last_char_ = '\n';
  // Needed beside last_char_, because a final dot can belong to a number or be a field selection.
  bool last_is_number_ = false;
};

}  // namespace

// Shortens a decimal literal without changing its value: "1.500f" gives "1.5", "0.50lf" gives
// ".5lf", "1.0e+05" gives "1e5" and "0.0" gives "0.". The text is cut into suffix, exponent, whole
// part and fraction, each is trimmed, and the pieces are joined again.
std::string shortest_float_literal(std::string_view text) {
  std::string_view suffix;
  // Tested before the single "f", which these suffixes end in too; the other order would leave the
  // "l" behind. The "lf" is put back at the end because it marks a double, while "f" adds nothing
  // to a literal that has a dot or an exponent.
  if (text.ends_with("lf") || text.ends_with("LF")) {
    suffix = "lf";
    text.remove_suffix(2);
  } else if (text.ends_with("f") || text.ends_with("F")) {
    text.remove_suffix(1);
  }
  std::string_view exponent;
  // The exponent is split off before zeros are trimmed, or the zeros of "1e10" would be taken for
  // part of the number.
  if (const std::size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
    exponent = text.substr(e + 1);
    text = text.substr(0, e);
  }
  const std::size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);

  std::string out(whole);
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  } else if (exponent.empty()) {
    // Without a fraction or an exponent the dot is what makes it a float.
    if (out.empty()) out.push_back('0');
    out += '.';
  } else if (out.empty()) {
    // An exponent needs a digit in front of it: "0.0e5" becomes "0e5".
    out.push_back('0');
  }
  if (!exponent.empty()) {
    bool negative = false;
    if (exponent.front() == '+' || exponent.front() == '-') {
      negative = exponent.front() == '-';
      exponent.remove_prefix(1);
    }
    while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
    out += 'e';
    // A zero exponent loses its sign, so "1e-00" becomes "1e0".
    if (negative && exponent != "0") out += '-';
    out += exponent;
  }
  out += suffix;
  return out;
}

void print_translation_unit(const TranslationUnit& unit, const PrinterSettings& settings, std::string& out) {
  Printer printer(settings, out);
  printer.translation_unit(unit);
  printer.finish();
}

void print_statement(const Statement& statement, const PrinterSettings& settings, std::string& out) {
  // Starts at indentation 0, whatever the depth of the statement in its tree.
  Printer printer(settings, out);
  printer.statement(statement);
  printer.finish();
}

void print_statements(std::span<const StatementPtr> statements, const PrinterSettings& settings, std::string& out) {
  // One printer serves the whole list, so the separators between statements are kept and just the
  // last one is dropped.
  Printer printer(settings, out);
  for (const StatementPtr& statement : statements) printer.statement(*statement);
  printer.finish();
}

void print_expression(const Expression& expression, const PrinterSettings& settings, std::string& out) {
  Printer printer(settings, out);
  // The outermost expression gets no parentheses, even if it is a comma expression. A caller that
  // places the result inside a larger expression has to add them itself.
  printer.expression(expression, kCommaLevel);
  printer.finish();
}

}  // namespace marrowkit::glsl

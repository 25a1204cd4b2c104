// The syntax tree of a GLSL translation unit, as the parser builds it and
// the printer prints it. Each node owns its children. Names are kept as
// written; every type name, built-in (vec3, sampler2D) or not (a structure
// defined in a file that was not read), is a plain name. Number literals
// keep their text. Parentheses of the source are not kept: the tree's shape
// gives the grouping, and the printer writes what it needs.
//
// Every external declaration and every statement carries its SourceSpan.
// The tree's depth is bounded (see depth_limits.h), so recursion over it is
// safe on a worker's stack.
#ifndef MARROWKIT_SRC_GLSL_AST_H_
#define MARROWKIT_SRC_GLSL_AST_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/glsl/directive.h"
#include "src/glsl/source_span.h"

namespace marrowkit::glsl {

struct Expression;
using ExpressionPtr = std::unique_ptr<Expression>;
struct Statement;
using StatementPtr = std::unique_ptr<Statement>;
struct StructSpecifier;

// ---- Types and qualifiers ----

// One or more "[size]"; an absent size is an unsized dimension "[]".
struct ArraySpecifier {
  std::vector<ExpressionPtr> dimensions;
};

// One entry of layout(...): a name, optionally "= value".
struct LayoutQualifierId {
  std::string name;
  ExpressionPtr value;
};

enum class QualifierKind : std::uint8_t {
  kStorage,        // const in out inout attribute uniform varying buffer shared centroid sample patch
  kSubroutine,     // subroutine, optionally with a list of type names
  kLayout,         // layout(...)
  kPrecision,      // highp mediump lowp
  kInterpolation,  // smooth flat noperspective
  kInvariant,
  kPrecise,
  kMemory,  // coherent volatile restrict readonly writeonly
};

struct QualifierItem {
  QualifierKind kind = QualifierKind::kStorage;
  // The keyword as written: "uniform", "highp", "layout", ...
  std::string keyword;
  // kLayout: the entries between the parentheses.
  std::vector<LayoutQualifierId> layout;
  // kSubroutine: the type names between its parentheses, if it has them.
  std::optional<std::vector<std::string>> subroutine_types;
};

// Qualifiers in the order written (old versions require an order). Empty
// when a declaration has none.
struct TypeQualifier {
  std::vector<QualifierItem> items;

  bool empty() const {
    return items.empty();
  }
};

struct TypeSpecifier {
  // The type's name; empty when `structure` is set.
  std::string name;
  // A structure defined in place: struct [NAME] { ... }.
  std::unique_ptr<StructSpecifier> structure;
  // Array dimensions written after the type, as in float[3].
  std::optional<ArraySpecifier> array;
};

struct FullySpecifiedType {
  TypeQualifier qualifier;
  TypeSpecifier specifier;
};

// A name with optional array dimensions, as in "lights[4]".
struct ArrayedName {
  std::string name;
  std::optional<ArraySpecifier> array;
};

// A member of a structure or an interface block.
struct StructField {
  TypeQualifier qualifier;
  TypeSpecifier type;
  std::vector<ArrayedName> names;
};

struct StructSpecifier {
  // Empty for an anonymous structure.
  std::string name;
  std::vector<StructField> fields;
};

// ---- Expressions ----

struct Identifier {
  std::string name;
};

enum class LiteralKind : std::uint8_t { kInt, kUint, kFloat, kDouble, kBool };

struct Literal {
  LiteralKind kind = LiteralKind::kInt;
  // As written: "0x1F", "3u", "1.0", ".5e-3", "2.0lf", "true".
  std::string text;
};

enum class UnaryOperator : std::uint8_t {
  kPlus,
  kMinus,
  kNot,
  kComplement,
  kPreIncrement,
  kPreDecrement,
  kPostIncrement,
  kPostDecrement,
};

struct Unary {
  UnaryOperator op = UnaryOperator::kPlus;
  ExpressionPtr operand;
};

enum class BinaryOperator : std::uint8_t {
  kMultiply,
  kDivide,
  kModulo,
  kAdd,
  kSubtract,
  kShiftLeft,
  kShiftRight,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kEqual,
  kNotEqual,
  kBitAnd,
  kBitXor,
  kBitOr,
  kLogicalAnd,
  kLogicalXor,
  kLogicalOr,
  kComma,
};

struct Binary {
  BinaryOperator op = BinaryOperator::kAdd;
  ExpressionPtr left;
  ExpressionPtr right;
};

enum class AssignmentOperator : std::uint8_t {
  kAssign,
  kMultiply,
  kDivide,
  kModulo,
  kAdd,
  kSubtract,
  kShiftLeft,
  kShiftRight,
  kBitAnd,
  kBitXor,
  kBitOr,
};

struct Assignment {
  AssignmentOperator op = AssignmentOperator::kAssign;
  ExpressionPtr target;
  ExpressionPtr value;
};

// condition ? if_true : if_false
struct Conditional {
  ExpressionPtr condition;
  ExpressionPtr if_true;
  ExpressionPtr if_false;
};

// base[index]; no index in an array constructor's type, as float[](...).
struct Index {
  ExpressionPtr base;
  ExpressionPtr index;
};

// base.field (also a swizzle such as v.xyz).
struct FieldSelection {
  ExpressionPtr base;
  std::string field;
};

// callee(arguments): a function or a constructor (an Identifier, or an
// Index for an array constructor), or a method (a FieldSelection, as in
// a.length()). A call written f(void) has no arguments.
struct FunctionCall {
  ExpressionPtr callee;
  std::vector<ExpressionPtr> arguments;
};

struct Expression {
  std::variant<Identifier, Literal, Unary, Binary, Assignment, Conditional, Index, FieldSelection, FunctionCall> node;
  // 1 for a leaf, else one more than its deepest operand.
  std::uint32_t depth = 1;
};

// "= expression" or "= { ... }" of a declaration.
struct Initializer {
  // Set for a plain initializer.
  ExpressionPtr expression;
  // The members of a braced list (when `expression` is null).
  std::vector<Initializer> list;
};

// ---- Declarations ----

struct FunctionParameter {
  TypeQualifier qualifier;
  TypeSpecifier type;
  // Empty for a parameter without a name.
  std::string name;
  std::optional<ArraySpecifier> array;
};

struct FunctionPrototype {
  FullySpecifiedType return_type;
  std::string name;
  // A list written (void) is empty.
  std::vector<FunctionParameter> parameters;
};

struct InitDeclarator {
  std::string name;
  std::optional<ArraySpecifier> array;
  std::optional<Initializer> initializer;
};

// TYPE [declarator, ...]; with no declarator for "struct S { ... };".
struct VariableDeclaration {
  FullySpecifiedType type;
  std::vector<InitDeclarator> declarators;
};

// precision highp float;
struct PrecisionDeclaration {
  std::string precision;
  TypeSpecifier type;
};

// An interface block: QUALIFIERS NAME { fields } [instance];
struct BlockDeclaration {
  TypeQualifier qualifier;
  std::string block_name;
  std::vector<StructField> fields;
  std::optional<ArrayedName> instance;
};

// Qualifiers alone, as "layout(std140) uniform;", or with names, as
// "invariant gl_Position;".
struct QualifierDeclaration {
  TypeQualifier qualifier;
  std::vector<std::string> names;
};

// A function prototype ends in ";" here; a definition is a
// FunctionDefinition.
using Declaration =
    std::variant<FunctionPrototype, VariableDeclaration, PrecisionDeclaration, BlockDeclaration, QualifierDeclaration>;

// ---- Statements ----

struct CompoundStatement {
  std::vector<StatementPtr> statements;
};

struct DeclarationStatement {
  Declaration declaration;
};

// expression; or the empty statement ";" (no expression).
struct ExpressionStatement {
  ExpressionPtr expression;
};

struct IfStatement {
  ExpressionPtr condition;
  StatementPtr then_branch;
  StatementPtr else_branch;  // may be null
};

// The condition of while and for: an expression, or a declaration with an
// initializer, as in while (bool b = f()).
struct Condition {
  ExpressionPtr expression;
  // Set instead of `expression` for the declaration form.
  std::optional<FullySpecifiedType> type;
  std::string name;
  std::optional<Initializer> initializer;
};

struct SwitchStatement {
  ExpressionPtr selector;
  // The statements between its braces, case labels among them.
  std::vector<StatementPtr> body;
};

// case VALUE: or default: (no value).
struct CaseLabel {
  ExpressionPtr value;
};

struct WhileStatement {
  Condition condition;
  StatementPtr body;
};

struct DoWhileStatement {
  StatementPtr body;
  ExpressionPtr condition;
};

struct ForStatement {
  // A DeclarationStatement or an ExpressionStatement (possibly empty).
  StatementPtr init;
  std::optional<Condition> condition;
  ExpressionPtr increment;  // may be null
  StatementPtr body;
};

enum class JumpKind : std::uint8_t { kContinue, kBreak, kReturn, kDiscard };

struct JumpStatement {
  JumpKind kind = JumpKind::kReturn;
  ExpressionPtr value;  // return's value, may be null
};

struct Statement {
  std::variant<CompoundStatement, DeclarationStatement, ExpressionStatement, IfStatement, SwitchStatement, CaseLabel,
               WhileStatement, DoWhileStatement, ForStatement, JumpStatement>
      node;
  SourceSpan span;
};

// ---- Translation unit ----

struct FunctionDefinition {
  FunctionPrototype prototype;
  CompoundStatement body;
};

// A ";" standing alone between external declarations.
struct EmptyDeclaration {};

struct ExternalDeclaration {
  std::variant<FunctionDefinition, Declaration, DirectiveNode, EmptyDeclaration> node;
  SourceSpan span;
};

struct TranslationUnit {
  std::vector<ExternalDeclaration> declarations;
};

// The texts of the operators, as written in GLSL.
std::string_view operator_text(UnaryOperator op);
std::string_view operator_text(BinaryOperator op);
std::string_view operator_text(AssignmentOperator op);

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_AST_H_

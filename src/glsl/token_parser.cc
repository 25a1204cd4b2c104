/*
 * Turns a flat list of tokens into a GLSL syntax tree by recursive descent. The parser first
 * classifies each token's keyword for the given version, then reads external declarations one
 * after another until the end token; declarations, types, statements and expressions call one
 * another on the way down. The methods share the current position, the last token taken and the
 * first error. After an error they return empty or partial results, so a caller must ask ok()
 * before it relies on one, and the half-built tree is dropped at the end. The token list must not
 * be empty and must close with an end token, since looking ahead stops there.
 */
#include "src/glsl/token_parser.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "src/glsl/concat.h"
#include "src/glsl/depth_limits.h"
#include "src/glsl/keywords.h"

namespace marrowkit::glsl {
namespace {

// One row of the table that binary_expression climbs. Comma and assignment are missing on purpose:
// expression and assignment_expression handle them.
struct BinaryEntry {
  std::string_view text;
  BinaryOperator op;
  int precedence;  // higher binds tighter
};

// The rows' order does not matter, since a token's whole text is compared and "<" cannot match
// "<<". The lowest level is 2, which lets conditional_expression ask for all of them with 1.
constexpr BinaryEntry kBinaryOperators[] = {
    {"*", BinaryOperator::kMultiply, 12},     {"/", BinaryOperator::kDivide, 12},
    {"%", BinaryOperator::kModulo, 12},       {"+", BinaryOperator::kAdd, 11},
    {"-", BinaryOperator::kSubtract, 11},     {"<<", BinaryOperator::kShiftLeft, 10},
    {">>", BinaryOperator::kShiftRight, 10},  {"<", BinaryOperator::kLess, 9},
    {">", BinaryOperator::kGreater, 9},       {"<=", BinaryOperator::kLessEqual, 9},
    {">=", BinaryOperator::kGreaterEqual, 9}, {"==", BinaryOperator::kEqual, 8},
    {"!=", BinaryOperator::kNotEqual, 8},     {"&", BinaryOperator::kBitAnd, 7},
    {"^", BinaryOperator::kBitXor, 6},        {"|", BinaryOperator::kBitOr, 5},
    {"&&", BinaryOperator::kLogicalAnd, 4},   {"^^", BinaryOperator::kLogicalXor, 3},
    {"||", BinaryOperator::kLogicalOr, 2},
};

// Kept apart from the binary operators because assignment groups from the right: a = b = c is a =
// (b = c).
constexpr std::pair<std::string_view, AssignmentOperator> kAssignmentOperators[] = {
    {"=", AssignmentOperator::kAssign},      {"*=", AssignmentOperator::kMultiply},
    {"/=", AssignmentOperator::kDivide},     {"%=", AssignmentOperator::kModulo},
    {"+=", AssignmentOperator::kAdd},        {"-=", AssignmentOperator::kSubtract},
    {"<<=", AssignmentOperator::kShiftLeft}, {">>=", AssignmentOperator::kShiftRight},
    {"&=", AssignmentOperator::kBitAnd},     {"^=", AssignmentOperator::kBitXor},
    {"|=", AssignmentOperator::kBitOr},
};

// "++" matches here only as a single token; two signs with a blank between them arrive as two
// tokens and give two nested unary nodes.
constexpr std::pair<std::string_view, UnaryOperator> kPrefixOperators[] = {
    {"+", UnaryOperator::kPlus},       {"-", UnaryOperator::kMinus},         {"!", UnaryOperator::kNot},
    {"~", UnaryOperator::kComplement}, {"++", UnaryOperator::kPreIncrement}, {"--", UnaryOperator::kPreDecrement},
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The kind of a number literal, or nullopt when `text` is no GLSL number.
std::optional<LiteralKind> classify_number(std::string_view text) {
  // The cursor shared by the lambdas below; each takes characters from here on and leaves it at
  // the first one it did not take.
  std::size_t i = 0;
  // Takes the longest run that `is` accepts and returns its length; callers use a zero to reject a
  // missing part.
  auto digits = [&](auto is) {
    const std::size_t from = i;
    while (i < text.size() && is(text[i])) ++i;
    return i - from;
  };
  // Ends an integer: nothing left gives the plain kind, exactly one u or U gives kUint. So 17u
  // passes, and 17ul or 17f does not.
  auto unsigned_suffix = [&](LiteralKind plain) -> std::optional<LiteralKind> {
    if (i == text.size()) return plain;
    if (i + 1 == text.size() && (text[i] == 'u' || text[i] == 'U')) return LiteralKind::kUint;
    return std::nullopt;
  };
  // Hexadecimal has to be tried first; otherwise 0x1F would be read as the whole part 0 with an
  // invalid rest.
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    i = 2;
    // "0x" needs at least one digit after it.
    if (digits(is_hex_digit) == 0) return std::nullopt;
    return unsigned_suffix(LiteralKind::kInt);
  }
  const std::size_t whole = digits(is_digit);
  bool is_float = false;
  std::size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits(is_digit);
    is_float = true;
  }
  // Digits on one side of the dot are enough: "1." and ".5" pass, a lone "." does not.
  if (whole + fraction == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    // The sign is optional, but digits must follow, so "1e" and "1e+" are rejected below.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits(is_digit) == 0) return std::nullopt;
    is_float = true;
  }
  if (!is_float) {
    // A leading zero makes an integer octal, so 08 is rejected while 017 passes. The check waits
    // until the text is known to be no float, because 08.5 is a valid one.
    if (text[0] == '0' && std::any_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(whole),
                                      [](char c) { return c == '8' || c == '9'; })) {
      return std::nullopt;  // not an octal number
    }
    return unsigned_suffix(LiteralKind::kInt);
  }
  // Reached with a dot or an exponent present. The two letters of the double suffix must share
  // their case: lf or LF.
  const std::string_view suffix = text.substr(i);
  if (suffix.empty() || suffix == "f" || suffix == "F") return LiteralKind::kFloat;
  if (suffix == "lf" || suffix == "LF") return LiteralKind::kDouble;
  return std::nullopt;
}

// Serves for one parse: run() moves the error out, and the position is not reset. It holds a
// reference to the input, which has to outlive it.
class Parser {
 public:
  // keywords_ runs parallel to the tokens, so one index serves both. Classifying up front keeps
  // the version out of the rest of the parser.
  explicit Parser(const TokenParserInput& input) : input_(input), keywords_(input.tokens.size(), Keyword::kNone) {
    for (std::size_t i = 0; i < keywords_.size(); ++i) {
      const Token& token = input.tokens[i];
      if (token.kind == TokenKind::kIdentifier) keywords_[i] = classify_keyword(token.text, input.version);
    }
  }

  // Gives either the whole unit or the first error, not a partial tree.
  std::expected<TranslationUnit, SyntaxError> run() {
    TranslationUnit unit;
    while (ok() && peek().kind != TokenKind::kEnd) {
      std::optional<ExternalDeclaration> declaration = external_declaration();
      // external_declaration returns nullopt exactly when it has failed, so this check has to come
      // before the dereference below.
      if (!ok()) break;
      unit.declarations.push_back(std::move(*declaration));
    }
    if (!ok()) return std::unexpected(std::move(*error_));
    return unit;
  }

 private:
  // ---- Tokens ----

  const Token& peek(std::size_t ahead = 0) const {
    // Looking past the end gives the last token again, so callers may look ahead any distance
    // without checking bounds.
    const std::size_t at = std::min(position_ + ahead, input_.tokens.size() - 1);
    return input_.tokens[at];
  }
  // The returned reference points into the input and stays valid after later calls. At the last
  // token the position does not move, so the end token can be taken repeatedly.
  const Token& advance() {
    const Token& token = peek();
    if (position_ + 1 < input_.tokens.size()) ++position_;
    // Remembered for span_from, which ends a node's span at the last token taken.
    last_ = &token;
    return token;
  }
  bool at(std::string_view punctuator, std::size_t ahead = 0) const {
    return peek(ahead).is(punctuator);
  }
  // Takes the token only on a match, so a failed accept leaves the position for the next
  // alternative.
  bool accept(std::string_view punctuator) {
    if (!at(punctuator)) return false;
    advance();
    return true;
  }
  Keyword keyword(std::size_t ahead = 0) const {
    const std::size_t at_token = std::min(position_ + ahead, input_.tokens.size() - 1);
    const Token& token = input_.tokens[at_token];
    const Keyword word = keywords_[at_token];
    // Extensions bring layout qualifiers to versions where `layout` is a name.
    if (word == Keyword::kNone && token.text == "layout" && at("(", ahead + 1)) return Keyword::kLayout;
    return word;
  }
  // An identifier that is no keyword.
  bool is_name(std::size_t ahead = 0) const {
    // The kind is checked as well because punctuators and numbers also have kNone as their
    // keyword.
    return peek(ahead).kind == TokenKind::kIdentifier && keyword(ahead) == Keyword::kNone;
  }

  bool ok() const {
    return !error_.has_value();
  }

  void fail_at(const Token& token, std::string message) {
    // The first error wins; later ones tend to be consequences of it, as the callers unwind with
    // half-read input.
    if (error_.has_value()) return;
    // The token carries its own source, so an error in an included file is placed in that file.
    error_ = input_.sources->error_at(token.span.source, token.span.start, std::move(message));
  }
  // The first three kinds have no text worth quoting; other tokens are quoted as they stand.
  static std::string describe(const Token& token) {
    switch (token.kind) {
      case TokenKind::kEnd:
        return "the end of the source";
      case TokenKind::kDirective:
        return "a preprocessor directive";
      case TokenKind::kNewline:
        return "a line end";
      default:
        return concat("'", token.text, "'");
    }
  }
  void fail_expected(std::string_view what) {
    const Token& token = peek();
    // A character outside GLSL's set fits nowhere, so naming what was expected would not help: '$'
    // gives "unexpected character '$'".
    if (token.kind == TokenKind::kOther) {
      fail_at(token, concat("unexpected character ", describe(token)));
    } else {
      fail_at(token, concat("expected ", what, " but found ", describe(token)));
    }
  }
  // On failure the error is recorded and the position stays where it is.
  bool expect(std::string_view punctuator) {
    if (accept(punctuator)) return true;
    fail_expected(concat("'", punctuator, "'"));
    return false;
  }
  // Returns an empty string on failure, which is not a name; callers tell the cases apart with
  // ok().
  std::string expect_name(std::string_view what = "a name") {
    if (is_name()) return std::string(advance().text);
    fail_expected(what);
    return {};
  }

  SourceSpan span_from(const Token& first) const {
    SourceSpan span = first.span;
    // The span grows to the last token only within the same source and only forwards. If the last
    // token comes from another source, the span stays that of the first token.
    if (last_ != nullptr && last_->span.source == first.span.source && last_->span.end > span.start) {
      span.end = last_->span.end;
    }
    return span;
  }

  // Counts syntactic nesting; past the limit the parse fails.
  class Nesting {
   public:
    // Going over the limit only records the error; the caller stops by checking ok(). The count
    // goes up in either case, to match the destructor, which lowers it on every way out of the
    // method.
    explicit Nesting(Parser& parser) : parser_(parser) {
      if (++parser_.nesting_ > kMaxNestingDepth) parser_.fail_at(parser_.peek(), "the source nests too deeply");
    }
    ~Nesting() {
      --parser_.nesting_;
    }
    // A copy would lower the count a second time.
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& parser_;
  };

  // ---- External declarations ----

  std::optional<ExternalDeclaration> external_declaration() {
    const Token& first = peek();
    if (first.kind == TokenKind::kDirective) {
      advance();
      // A directive token carries only an index; the directive itself is copied from the input's
      // list.
      return ExternalDeclaration{input_.directives[first.directive], first.span};
    }
    if (accept(";")) return ExternalDeclaration{EmptyDeclaration{}, first.span};
    std::optional<FunctionDefinition> definition;
    // The local variable hides the method of the same name, hence the this->.
    std::optional<Declaration> declaration = this->declaration(&definition);
    // A nullopt declaration means either a failure or a stored definition, so failure has to be
    // ruled out before looking at `definition`.
    if (!ok()) return std::nullopt;
    if (definition.has_value()) return ExternalDeclaration{std::move(*definition), span_from(first)};
    return ExternalDeclaration{std::move(*declaration), span_from(first)};
  }

  // A declaration up to its ";". With `definition`, a function definition
  // may stand there instead; it is stored there and nullopt returned.
  std::optional<Declaration> declaration(std::optional<FunctionDefinition>* definition) {
    if (keyword() == Keyword::kPrecision) {
      advance();
      const Keyword precision = keyword();
      if (precision != Keyword::kHighp && precision != Keyword::kMediump && precision != Keyword::kLowp) {
        fail_expected("a precision qualifier");
        return std::nullopt;
      }
      // A braced list is evaluated from left to right, so the precision word is taken before the
      // type is read.
      PrecisionDeclaration result{std::string(advance().text), type_specifier()};
      if (!expect(";")) return std::nullopt;
      return result;
    }
    TypeQualifier qualifier = type_qualifier();
    if (!ok()) return std::nullopt;
    // Three forms need a qualifier in front: "layout(triangles) in;" without names, an interface
    // block, and a list of names declared earlier, as in "invariant gl_Position;". The token after
    // the name tells them apart, before type_specifier would take that name for a type.
    if (!qualifier.empty()) {
      if (accept(";")) return QualifierDeclaration{std::move(qualifier), {}};
      if (is_name() && at("{", 1)) return block(std::move(qualifier));
      if (is_name() && (at(";", 1) || at(",", 1))) {
        QualifierDeclaration result{std::move(qualifier), {std::string(advance().text)}};
        while (ok() && accept(",")) result.names.push_back(expect_name());
        if (!expect(";")) return std::nullopt;
        return result;
      }
    }
    FullySpecifiedType type{std::move(qualifier), type_specifier()};
    if (!ok()) return std::nullopt;
    // A type alone is allowed, as in "struct S { float a; };", and gives a declaration without
    // declarators.
    if (accept(";")) return VariableDeclaration{std::move(type), {}};
    std::string name = expect_name();
    if (!ok()) return std::nullopt;
    // Functions and variables both begin with a type and a name; the parenthesis decides.
    if (at("(")) {
      FunctionPrototype prototype = function_prototype(std::move(type), std::move(name));
      if (!ok()) return std::nullopt;
      // Inside a function `definition` is null, so a body there runs into the expect(";") below
      // and fails.
      if (definition != nullptr && at("{")) {
        CompoundStatement body = compound_statement();
        if (!ok()) return std::nullopt;
        *definition = FunctionDefinition{std::move(prototype), std::move(body)};
        // Returning nullopt while ok() still holds tells external_declaration that a definition
        // was stored.
        return std::nullopt;
      }
      if (!expect(";")) return std::nullopt;
      return prototype;
    }
    VariableDeclaration result{std::move(type), {}};
    // The first name is already taken, so it is passed in; the loop reads the names after further
    // commas itself.
    result.declarators.push_back(init_declarator(std::move(name)));
    while (ok() && accept(",")) {
      std::string next = expect_name();
      if (!ok()) break;
      result.declarators.push_back(init_declarator(std::move(next)));
    }
    if (!ok() || !expect(";")) return std::nullopt;
    return result;
  }

  InitDeclarator init_declarator(std::string name) {
    InitDeclarator declarator{std::move(name), {}, {}};
    if (at("[")) declarator.array = array_specifier();
    if (ok() && accept("=")) declarator.initializer = initializer();
    return declarator;
  }

  // Reads one expression or a braced list, whose elements may be lists again.
  Initializer initializer() {
    Initializer result;
    if (!at("{")) {
      // An assignment expression stops at a comma, so in "a = 1, b = 2" the comma separates two
      // declarators.
      result.expression = assignment_expression();
      return result;
    }
    // Lists within lists recurse here without passing through an expression, so they need a guard
    // of their own.
    Nesting nesting(*this);
    advance();
    // Testing for the brace at the top of each round allows an empty list and a trailing comma, as
    // in { 3.0, 4.0, }.
    while (ok() && !at("}")) {
      result.list.push_back(initializer());
      if (!accept(",")) break;
    }
    if (ok()) expect("}");
    return result;
  }

  // Expects the block's name as the current token, which declaration() has checked.
  BlockDeclaration block(TypeQualifier qualifier) {
    BlockDeclaration result{std::move(qualifier), std::string(advance().text), {}, {}};
    result.fields = struct_fields();
    // The instance name is optional; without it `instance` stays unset.
    if (ok() && is_name()) {
      result.instance = ArrayedName{std::string(advance().text), {}};
      if (at("[")) result.instance->array = array_specifier();
    }
    if (ok()) expect(";");
    return result;
  }

  FunctionPrototype function_prototype(FullySpecifiedType return_type, std::string name) {
    FunctionPrototype prototype{std::move(return_type), std::move(name), {}};
    // The caller has already seen the parenthesis.
    advance();  // (
    if (accept(")")) return prototype;
    do {
      FunctionParameter parameter{type_qualifier(), {}, {}, {}};
      if (!ok()) return prototype;
      parameter.type = type_specifier();
      // A parameter may lack a name, as in "const float".
      if (ok() && is_name()) parameter.name = std::string(advance().text);
      if (ok() && at("[")) parameter.array = array_specifier();
      if (!ok()) return prototype;
      prototype.parameters.push_back(std::move(parameter));
    } while (accept(","));
    if (!expect(")")) return prototype;
    // A lone unnamed "void" means no parameters, so f(void) and f() give the same tree. A
    // qualifier, a name or an array on it keeps it as a parameter.
    if (prototype.parameters.size() == 1) {
      const FunctionParameter& only = prototype.parameters[0];
      if (only.qualifier.empty() && only.type.name == "void" && !only.type.array && only.name.empty() && !only.array) {
        prototype.parameters.clear();
      }
    }
    return prototype;
  }

  // ---- Types ----

  TypeQualifier type_qualifier() {
    TypeQualifier qualifier;
    while (ok()) {
      // Qualifiers are collected in source order until another kind of token comes; taking none at
      // all is normal and gives an empty list.
      const Keyword word = keyword();
      if (!is_qualifier_keyword(word)) break;
      QualifierItem item;
      item.keyword = std::string(advance().text);
      switch (word) {
        case Keyword::kLayout:
          item.kind = QualifierKind::kLayout;
          if (!expect("(")) return qualifier;
          do {
            // Tests the token's kind and not is_name(), so that words which are keywords can also
            // serve as layout identifiers.
            if (peek().kind != TokenKind::kIdentifier) {
              fail_expected("a layout qualifier");
              return qualifier;
            }
            LayoutQualifierId id{std::string(advance().text), nullptr};
            // A conditional expression leaves the comma alone, which here separates the next
            // identifier.
            if (accept("=")) id.value = conditional_expression();
            item.layout.push_back(std::move(id));
          } while (ok() && accept(","));
          if (ok()) expect(")");
          break;
        case Keyword::kSubroutine:
          item.kind = QualifierKind::kSubroutine;
          if (accept("(")) {
            // Set even before the first name is read, so that "subroutine" without parentheses,
            // where the list stays unset, can be told from the form with types.
            item.subroutine_types.emplace();
            do {
              item.subroutine_types->push_back(expect_name("a type name"));
            } while (ok() && accept(","));
            if (ok()) expect(")");
          }
          break;
        case Keyword::kHighp:
        case Keyword::kMediump:
        case Keyword::kLowp:
          item.kind = QualifierKind::kPrecision;
          break;
        case Keyword::kSmooth:
        case Keyword::kFlat:
        case Keyword::kNoperspective:
          item.kind = QualifierKind::kInterpolation;
          break;
        case Keyword::kInvariant:
          item.kind = QualifierKind::kInvariant;
          break;
        case Keyword::kPrecise:
          item.kind = QualifierKind::kPrecise;
          break;
        case Keyword::kCoherent:
        case Keyword::kVolatile:
        case Keyword::kRestrict:
        case Keyword::kReadonly:
        case Keyword::kWriteonly:
          item.kind = QualifierKind::kMemory;
          break;
        // Any other word that is_qualifier_keyword accepts counts as storage, so a new qualifier
        // keyword lands here unless it gets a case of its own.
        default:
          item.kind = QualifierKind::kStorage;
          break;
      }
      qualifier.items.push_back(std::move(item));
    }
    return qualifier;
  }

  // Built-in types such as float or void are ordinary names here; no check is made that a name
  // stands for a type. Only struct has its own form.
  TypeSpecifier type_specifier() {
    TypeSpecifier type;
    if (keyword() == Keyword::kStruct) {
      // Structures can be declared inside the fields of others, so this recursion is counted.
      Nesting nesting(*this);
      advance();
      type.structure = std::make_unique<StructSpecifier>();
      // The name is optional, as in "struct { float a; } s;".
      if (is_name()) type.structure->name = std::string(advance().text);
      if (!ok()) return type;
      type.structure->fields = struct_fields();
    } else if (is_name()) {
      type.name = std::string(advance().text);
    } else {
      fail_expected("a type");
      return type;
    }
    if (ok() && at("[")) type.array = array_specifier();
    return type;
  }

  // { fields } of a structure or an interface block.
  std::vector<StructField> struct_fields() {
    std::vector<StructField> fields;
    if (!expect("{")) return fields;
    // A missing brace still ends the loop: at the end token type_specifier finds no type and
    // records an error.
    while (ok() && !accept("}")) {
      StructField field{type_qualifier(), {}, {}};
      if (!ok()) break;
      field.type = type_specifier();
      // One field can hold several names of the same type, each with its own array part, as in
      // "float a, b[2];".
      do {
        if (!ok()) return fields;
        ArrayedName name{expect_name(), {}};
        if (ok() && at("[")) name.array = array_specifier();
        field.names.push_back(std::move(name));
      } while (ok() && accept(","));
      if (!ok() || !expect(";")) break;
      fields.push_back(std::move(field));
    }
    return fields;
  }

  ArraySpecifier array_specifier() {
    ArraySpecifier array;
    while (ok() && accept("[")) {
      if (accept("]")) {
        // A null entry stands for empty brackets, whose size is not given. Dimensions keep their
        // source order, so [2][3] gives two entries, 2 first.
        array.dimensions.push_back(nullptr);
        continue;
      }
      array.dimensions.push_back(expression());
      if (ok()) expect("]");
    }
    return array;
  }

  // ---- Statements ----

  // Whether the statement ahead is a declaration: a qualifier, "struct" or
  // "precision", or a type name followed by a name (arrays between).
  bool looks_like_declaration() const {
    const Keyword word = keyword();
    if (is_qualifier_keyword(word) || word == Keyword::kStruct || word == Keyword::kPrecision) return true;
    if (!is_name()) return false;
    // Skips bracket pairs to see what follows them: "float[2] a" reaches a name and is a
    // declaration, "a[i] = 1" reaches "=" and is not. Counting depth handles brackets inside
    // brackets.
    std::size_t ahead = 1;
    while (at("[", ahead)) {
      int depth = 0;
      do {
        const Token& token = peek(ahead);
        // peek() repeats the last token past the end, so without this check an unclosed bracket
        // would keep the loop going forever.
        if (token.kind == TokenKind::kEnd) return false;
        if (token.is("[")) ++depth;
        if (token.is("]")) --depth;
        ++ahead;
      } while (depth > 0);
    }
    return is_name(ahead);
  }

  // Has to be called after the statement's last token is taken, because the span ends at that
  // token.
  StatementPtr make_statement(auto node, const Token& first) {
    auto statement = std::make_unique<Statement>();
    statement->node = std::move(node);
    statement->span = span_from(first);
    return statement;
  }

  CompoundStatement compound_statement() {
    Nesting nesting(*this);
    CompoundStatement compound;
    // The caller has already seen the brace.
    advance();  // {
    while (ok() && !accept("}")) {
      // Without this check a missing brace would be reported by statement() as a missing
      // expression.
      if (peek().kind == TokenKind::kEnd) {
        fail_expected("'}'");
        break;
      }
      compound.statements.push_back(statement());
    }
    return compound;
  }

  StatementPtr statement() {
    Nesting nesting(*this);
    // The guard above may just have failed; stopping here is what bounds the recursion.
    if (!ok()) return nullptr;
    const Token& first = peek();
    if (first.is("{")) {
      CompoundStatement compound = compound_statement();
      return make_statement(std::move(compound), first);
    }
    switch (keyword()) {
      case Keyword::kIf: {
        advance();
        IfStatement node;
        if (!expect("(")) return nullptr;
        node.condition = expression();
        if (!ok() || !expect(")")) return nullptr;
        // In "if (a) if (b) x; else y;" the inner call sees the else first and takes it, which
        // ties an else to the nearest if.
        node.then_branch = statement();
        if (ok() && keyword() == Keyword::kElse) {
          advance();
          node.else_branch = statement();
        }
        return make_statement(std::move(node), first);
      }
      case Keyword::kSwitch: {
        advance();
        SwitchStatement node;
        if (!expect("(")) return nullptr;
        node.selector = expression();
        if (!ok() || !expect(")")) return nullptr;
        if (!at("{")) {
          fail_expected("'{'");
          return nullptr;
        }
        // The body is a flat list: case labels are statements beside the ones they lead to, not
        // parents of them.
        node.body = std::move(compound_statement().statements);
        return make_statement(std::move(node), first);
      }
      case Keyword::kCase: {
        advance();
        CaseLabel node{expression()};
        if (!ok() || !expect(":")) return nullptr;
        return make_statement(std::move(node), first);
      }
      case Keyword::kDefault:
        advance();
        if (!expect(":")) return nullptr;
        // A label without a value stands for default.
        return make_statement(CaseLabel{}, first);
      case Keyword::kWhile: {
        advance();
        WhileStatement node;
        if (!expect("(")) return nullptr;
        // A while condition may declare a variable, as in "while (bool b = f())"; the one of
        // do-while below is a plain expression.
        node.condition = condition();
        if (!ok() || !expect(")")) return nullptr;
        node.body = statement();
        return make_statement(std::move(node), first);
      }
      case Keyword::kDo: {
        advance();
        DoWhileStatement node;
        node.body = statement();
        if (!ok()) return nullptr;
        if (keyword() != Keyword::kWhile) {
          fail_expected("'while'");
          return nullptr;
        }
        advance();
        if (!expect("(")) return nullptr;
        node.condition = expression();
        if (!ok() || !expect(")") || !expect(";")) return nullptr;
        return make_statement(std::move(node), first);
      }
      case Keyword::kFor:
        return for_statement(first);
      case Keyword::kContinue:
      case Keyword::kBreak:
      case Keyword::kDiscard: {
        // Read before advance(), since keyword() looks at the current token.
        const Keyword word = keyword();
        advance();
        if (!expect(";")) return nullptr;
        const JumpKind kind = word == Keyword::kContinue ? JumpKind::kContinue
                              : word == Keyword::kBreak  ? JumpKind::kBreak
                                                         : JumpKind::kDiscard;
        return make_statement(JumpStatement{kind, nullptr}, first);
      }
      case Keyword::kReturn: {
        advance();
        JumpStatement node{JumpKind::kReturn, nullptr};
        // The value stays null for a plain "return;".
        if (!at(";")) node.value = expression();
        if (!ok() || !expect(";")) return nullptr;
        return make_statement(std::move(node), first);
      }
      default:
        break;
    }
    return simple_statement(first);
  }

  // A declaration, an expression statement or an empty statement.
  StatementPtr simple_statement(const Token& first) {
    // An empty statement is an ExpressionStatement without an expression.
    if (accept(";")) return make_statement(ExpressionStatement{}, first);
    // Directive tokens are allowed between external declarations only; inside a body they end the
    // parse here.
    if (first.kind == TokenKind::kDirective) {
      fail_at(first, "a preprocessor directive cannot stand inside a function");
      return nullptr;
    }
    // Has to be decided by looking ahead, since "Foo x;" and "foo(x);" both begin with a name.
    if (looks_like_declaration()) {
      // With a null argument no definition can be stored, so here nullopt means a failure.
      std::optional<Declaration> declaration = this->declaration(nullptr);
      if (!ok()) return nullptr;
      return make_statement(DeclarationStatement{std::move(*declaration)}, first);
    }
    ExpressionStatement node{expression()};
    if (!ok() || !expect(";")) return nullptr;
    return make_statement(std::move(node), first);
  }

  StatementPtr for_statement(const Token& first) {
    advance();
    ForStatement node;
    if (!expect("(")) return nullptr;
    // The first part is a declaration, an expression or nothing, and takes its own ";". The two
    // later parts are each left out when their end mark comes at once, as in "for (;;)".
    node.init = simple_statement(peek());
    if (!ok()) return nullptr;
    if (!at(";")) node.condition = condition();
    if (!ok() || !expect(";")) return nullptr;
    if (!at(")")) node.increment = expression();
    if (!ok() || !expect(")")) return nullptr;
    node.body = statement();
    return make_statement(std::move(node), first);
  }

  Condition condition() {
    Condition result;
    if (!looks_like_declaration()) {
      result.expression = expression();
      return result;
    }
    FullySpecifiedType type{type_qualifier(), {}};
    if (ok()) type.specifier = type_specifier();
    result.type = std::move(type);
    if (ok()) result.name = expect_name();
    // A declared variable must have an initializer, whose value is what the condition tests.
    if (ok() && expect("=")) result.initializer = initializer();
    return result;
  }

  // ---- Expressions ----

  static std::uint32_t depth(const ExpressionPtr& expression) {
    // A missing operand, such as the index in "a[]", counts as depth 0.
    return expression ? expression->depth : 0;
  }

  // A node over operands whose deepest has depth `operand_depth`.
  template <typename Node>
  ExpressionPtr make_expression(Node node, std::uint32_t operand_depth) {
    auto expression = std::make_unique<Expression>();
    expression->depth = operand_depth + 1;
    expression->node = std::move(node);
    // Nesting does not see this: a + b + c + ... is built in a loop without deeper calls, yet each
    // operator puts the tree one level deeper, and the finished tree is still destroyed
    // recursively.
    if (expression->depth > static_cast<std::uint32_t>(kMaxExpressionDepth)) {
      // last_ is set by now, since at least one token has been taken before a node is made.
      fail_at(*last_, "the expression nests too deeply");
    }
    return expression;
  }

  ExpressionPtr expression() {
    ExpressionPtr left = assignment_expression();
    // Each round wraps what was read so far, so "a, b, c" groups as (a, b), c.
    while (ok() && accept(",")) {
      ExpressionPtr right = assignment_expression();
      if (!ok()) return nullptr;
      // Worked out before the call because the pointers are moved into the node there, and the
      // order in which arguments are evaluated is not fixed. The other callers of make_expression
      // do the same.
      const std::uint32_t operands = std::max(depth(left), depth(right));
      left = make_expression(Binary{BinaryOperator::kComma, std::move(left), std::move(right)}, operands);
    }
    return ok() ? std::move(left) : nullptr;
  }

  ExpressionPtr assignment_expression() {
    Nesting nesting(*this);
    // The left side is read before it is known whether an assignment operator follows; if none
    // does, it is the whole result.
    ExpressionPtr target = conditional_expression();
    if (!ok()) return nullptr;
    for (const auto& [text, op] : kAssignmentOperators) {
      if (!at(text)) continue;
      advance();
      // Recursing here, instead of looping, groups assignments from the right.
      ExpressionPtr value = assignment_expression();
      if (!ok()) return nullptr;
      const std::uint32_t operands = std::max(depth(target), depth(value));
      return make_expression(Assignment{op, std::move(target), std::move(value)}, operands);
    }
    return target;
  }

  ExpressionPtr conditional_expression() {
    // Level 1 lies below the lowest in the table, so any binary operator may follow.
    ExpressionPtr condition = binary_expression(1);
    if (!ok() || !accept("?")) return condition;
    // Between "?" and ":" a full expression may stand, with commas. After the ":" an assignment
    // expression is read, so a ? b : c ? d : e groups as a ? b : (c ? d : e).
    ExpressionPtr if_true = expression();
    if (!ok() || !expect(":")) return nullptr;
    ExpressionPtr if_false = assignment_expression();
    if (!ok()) return nullptr;
    const std::uint32_t operands = std::max({depth(condition), depth(if_true), depth(if_false)});
    return make_expression(Conditional{std::move(condition), std::move(if_true), std::move(if_false)}, operands);
  }

  static const BinaryEntry* binary_operator(const Token& token) {
    if (token.kind != TokenKind::kPunctuator) return nullptr;
    for (const BinaryEntry& entry : kBinaryOperators) {
      if (entry.text == token.text) return &entry;
    }
    return nullptr;
  }

  // Climbs by precedence: takes operators of at least min_precedence and leaves weaker ones to the
  // caller. In a + b * c the right side of + is read with 12 and takes b * c; in a * b + c the
  // right side of * is read with 13 and stops at the +.
  ExpressionPtr binary_expression(int min_precedence) {
    ExpressionPtr left = unary_expression();
    while (ok()) {
      const BinaryEntry* entry = binary_operator(peek());
      if (entry == nullptr || entry->precedence < min_precedence) break;
      advance();
      // One level higher makes operators of equal level group from the left: in a - b - c the
      // inner call returns b alone, and the second minus is met by this loop.
      ExpressionPtr right = binary_expression(entry->precedence + 1);
      if (!ok()) return nullptr;
      const std::uint32_t operands = std::max(depth(left), depth(right));
      left = make_expression(Binary{entry->op, std::move(left), std::move(right)}, operands);
    }
    return ok() ? std::move(left) : nullptr;
  }

  ExpressionPtr unary_expression() {
    Nesting nesting(*this);
    if (!ok()) return nullptr;
    for (const auto& [text, op] : kPrefixOperators) {
      if (!at(text)) continue;
      advance();
      // The operand includes its postfix part, so -a.x is -(a.x), and ! ! a nests two nodes.
      ExpressionPtr operand = unary_expression();
      if (!ok()) return nullptr;
      const std::uint32_t operands = depth(operand);
      return make_expression(Unary{op, std::move(operand)}, operands);
    }
    return postfix_expression();
  }

  ExpressionPtr postfix_expression() {
    ExpressionPtr base = primary_expression();
    // Each suffix wraps the expression read so far, so a[0].x++ becomes an increment of a field of
    // an index.
    while (ok()) {
      // Taken before the base is moved into a new node.
      const std::uint32_t base_depth = depth(base);
      if (accept("[")) {
        ExpressionPtr index;
        // Empty brackets are accepted and leave the index null, as in the constructor
        // "float[](1.0, 2.0)".
        if (!at("]")) index = expression();
        if (!ok() || !expect("]")) return nullptr;
        const std::uint32_t operands = std::max(base_depth, depth(index));
        base = make_expression(Index{std::move(base), std::move(index)}, operands);
      } else if (accept("(")) {
        FunctionCall call{std::move(base), {}};
        if (!at(")")) {
          do {
            // Assignment expressions leave commas to separate the arguments; a comma expression as
            // an argument needs parentheses of its own.
            call.arguments.push_back(assignment_expression());
          } while (ok() && accept(","));
        }
        if (!ok() || !expect(")")) return nullptr;
        // f(void) is a call without arguments, just as in a prototype.
        if (call.arguments.size() == 1) {
          const auto* only = std::get_if<Identifier>(&call.arguments[0]->node);
          if (only != nullptr && only->name == "void") call.arguments.clear();
        }
        std::uint32_t operands = base_depth;
        for (const ExpressionPtr& argument : call.arguments) operands = std::max(operands, depth(argument));
        base = make_expression(std::move(call), operands);
      } else if (accept(".")) {
        // Accepts keywords as field names too, as only the token's kind is tested. In a.length()
        // the selection becomes the callee of a call.
        if (peek().kind != TokenKind::kIdentifier) {
          fail_expected("a field name");
          return nullptr;
        }
        base = make_expression(FieldSelection{std::move(base), std::string(advance().text)}, base_depth);
      } else if (at("++") || at("--")) {
        const UnaryOperator op = advance().text == "++" ? UnaryOperator::kPostIncrement : UnaryOperator::kPostDecrement;
        base = make_expression(Unary{op, std::move(base)}, base_depth);
      } else {
        break;
      }
    }
    return ok() ? std::move(base) : nullptr;
  }

  ExpressionPtr primary_expression() {
    const Token& token = peek();
    if (token.kind == TokenKind::kNumber) {
      std::optional<LiteralKind> kind = classify_number(token.text);
      if (!kind.has_value()) {
        fail_at(token, concat("invalid number ", describe(token)));
        return nullptr;
      }
      advance();
      // `token` refers into the input, so its text is still there after advance(). The literal
      // keeps its spelling; only its kind was worked out.
      return make_expression(Literal{*kind, std::string(token.text)}, 0);
    }
    if (token.kind == TokenKind::kIdentifier) {
      const Keyword word = keyword();
      if (word == Keyword::kTrue || word == Keyword::kFalse) {
        advance();
        return make_expression(Literal{LiteralKind::kBool, std::string(token.text)}, 0);
      }
      // Keywords other than true and false cannot begin an expression and fall through to the
      // error below.
      if (word == Keyword::kNone) {
        advance();
        return make_expression(Identifier{std::string(token.text)}, 0);
      }
    }
    if (accept("(")) {
      ExpressionPtr inner = expression();
      if (!ok() || !expect(")")) return nullptr;
      // Parentheses leave no node behind, only the grouping; the printer puts them back where the
      // tree needs them.
      return inner;
    }
    fail_expected("an expression");
    return nullptr;
  }

  const TokenParserInput& input_;
  // The keyword of each token (kNone for all but some identifiers).
  std::vector<Keyword> keywords_;
  // Index of the current token, always within the list, as advance() stops at the last one.
  std::size_t position_ = 0;
  // Null until the first token is taken.
  const Token* last_ = nullptr;
  int nesting_ = 0;
  // Once set it stays until run() moves it out, and ok() is false from then on.
  std::optional<SyntaxError> error_;
};

}  // namespace

// The parser lives for this one expression, so its reference to `input` does not outlast the call.
std::expected<TranslationUnit, SyntaxError> parse_tokens(const TokenParserInput& input) {
  return Parser(input).run();
}

}  // namespace marrowkit::glsl

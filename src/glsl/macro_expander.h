// Macro expansion for the preprocessor: the macro table and an expander
// that pulls tokens from a base source and yields them with every macro
// invocation replaced, C style. A macro is disabled while its replacement is
// rescanned, and a name read while its macro is disabled is never expanded.
// Arguments are expanded on their own before substitution, except next to
// "##", which pastes two tokens into one. Internal to the GLSL library.
#ifndef MARROWKIT_SRC_GLSL_MACRO_EXPANDER_H_
#define MARROWKIT_SRC_GLSL_MACRO_EXPANDER_H_

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/glsl/source_table.h"
#include "src/glsl/syntax_error.h"
#include "src/glsl/token.h"

namespace marrowkit::glsl {

enum class BuiltinMacro : std::uint8_t { kNone, kLine, kFile, kVersion };

struct Macro {
  std::string name;
  bool function_like = false;
  std::vector<std::string> parameters;
  std::vector<Token> body;
  BuiltinMacro builtin = BuiltinMacro::kNone;
  // Defined by the preprocessor itself: cannot be redefined or undefined.
  bool predefined = false;
  // Expansions of it being rescanned now.
  int active = 0;
};

// Lets the macro table be searched by a token's text without a copy.
struct MacroNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};

// What every expander of one preprocessing run shares.
struct ExpansionState {
  explicit ExpansionState(const SourceTable& table) : sources(table) {}

  std::unordered_map<std::string, std::shared_ptr<Macro>, MacroNameHash, std::equal_to<>> macros;
  const SourceTable& sources;
  // Texts of tokens that no source holds (pasted tokens, __LINE__ values).
  std::deque<std::string> arena;
  std::size_t expanded_tokens = 0;
  // The value of __VERSION__.
  std::uint32_t version = 110;
  // Per source, what #line added to the physical line numbers.
  std::unordered_map<std::uint32_t, std::int64_t> line_deltas;

  Macro* find(std::string_view name) const;
  SyntaxError error_at(const Token& token, std::string message) const {
    return sources.error_at(token.span.source, token.span.start, std::move(message));
  }
};

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // The next token; kEnd at the end, again and again.
  virtual std::expected<Token, SyntaxError> next_token() = 0;
};

// The tokens of a list, then kEnd.
class TokenListSource : public TokenSource {
 public:
  explicit TokenListSource(const std::vector<Token>& tokens) : tokens_(tokens) {}
  std::expected<Token, SyntaxError> next_token() override;

 private:
  const std::vector<Token>& tokens_;
  std::size_t next_ = 0;
};

class MacroExpander {
 public:
  // `depth` counts the expanders of arguments this one runs inside.
  MacroExpander(ExpansionState& state, TokenSource& base, int depth = 0);
  MacroExpander(const MacroExpander&) = delete;
  MacroExpander& operator=(const MacroExpander&) = delete;
  ~MacroExpander();

  // The next token after expansion; kEnd at the end of the base.
  std::expected<Token, SyntaxError> next();

  // Every token up to the end.
  std::expected<std::vector<Token>, SyntaxError> expand_all();

 private:
  struct Context {
    std::vector<Token> tokens;
    std::size_t next = 0;
    std::shared_ptr<Macro> macro;
  };

  // The next token before expansion: from the rescanned replacements, then
  // from the base.
  std::expected<Token, SyntaxError> next_raw();
  // Expands the invocation that `name` starts; false when it is none (a
  // function-like macro's name without an argument list).
  std::expected<bool, SyntaxError> expand(const Token& name, const std::shared_ptr<Macro>& macro);
  std::expected<std::vector<std::vector<Token>>, SyntaxError> collect_arguments(const Token& name, const Macro& macro,
                                                                                Token& close);
  std::expected<std::vector<Token>, SyntaxError> substitute(const Token& name, const Macro& macro,
                                                            const std::vector<std::vector<Token>>& arguments);
  std::expected<Token, SyntaxError> paste(const Token& left, const Token& right, const Token& where);
  Token builtin_value(const Token& name, const Macro& macro);

  ExpansionState& state_;
  TokenSource& base_;
  int depth_;
  std::vector<Context> contexts_;
  std::optional<Token> pushed_back_;
};

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_MACRO_EXPANDER_H_

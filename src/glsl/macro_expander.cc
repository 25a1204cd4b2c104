/*
 * Replaces macro invocations in a token stream as tokens are asked for. next() reads through
 * next_raw(), which draws from the top of contexts_, the stack of replacements being rescanned,
 * and from base_ once that is empty. expand() pushes a new replacement, so nested macros turn up
 * as reading goes on. Function-like macros pass through collect_arguments(), substitute() and, for
 * "##", paste(). Arguments run through an inner MacroExpander on the same ExpansionState, so
 * active counts, the token total and the arena are shared.
 */
#include "src/glsl/macro_expander.h"

#include <algorithm>
#include <utility>

#include "src/glsl/concat.h"
#include "src/glsl/depth_limits.h"
#include "src/glsl/lexer.h"

namespace marrowkit::glsl {
namespace {

// The stand-in for an empty argument next to "##".
Token placemarker() {
  Token token;
  token.kind = TokenKind::kOther;
  return token;
}

bool is_placemarker(const Token& token) {
  // The lexer's kOther tokens hold at least one byte, so an empty one can only be a placemarker.
  return token.kind == TokenKind::kOther && token.text.empty();
}

}  // namespace

Macro* ExpansionState::find(std::string_view name) const {
  auto it = macros.find(name);
  return it == macros.end() ? nullptr : it->second.get();
}

std::expected<Token, SyntaxError> TokenListSource::next_token() {
  if (next_ < tokens_.size()) return tokens_[next_++];
  return Token{};
}

MacroExpander::MacroExpander(ExpansionState& state, TokenSource& base, int depth)
    : state_(state), base_(base), depth_(depth) {}

MacroExpander::~MacroExpander() {
  // Replacements remain here when expansion stops early, for instance on an error. The counts live
  // in shared state, so leaving them raised would keep those macros disabled for every later
  // expander.
  for (Context& context : contexts_) {
    if (context.macro != nullptr) --context.macro->active;
  }
}

std::expected<Token, SyntaxError> MacroExpander::next_raw() {
  std::expected<Token, SyntaxError> token;
  if (pushed_back_.has_value()) {
    // Holds the token that expand() read while looking for "(". It has already been through the
    // no_expand check below.
    token = *pushed_back_;
    pushed_back_.reset();
    return token;
  }
  // A finished replacement stays on the stack, its macro disabled, until
  // the read after its last token: that token cannot name the macro again.
  while (!contexts_.empty() && contexts_.back().next == contexts_.back().tokens.size()) {
    // Several replacements can end at once, and an empty one is dropped here without yielding a
    // token. Built-in values have no macro to enable again.
    if (contexts_.back().macro != nullptr) --contexts_.back().macro->active;
    contexts_.pop_back();
  }
  if (!contexts_.empty()) {
    Context& context = contexts_.back();
    token = context.tokens[context.next++];
  } else {
    token = base_.next_token();
    if (!token) return token;
  }
  if (token->kind == TokenKind::kIdentifier && !token->no_expand) {
    const Macro* macro = state_.find(token->text);
    // The mark travels with the token. With f defined as "f + 1", the inner f is read while f is
    // active and stays a plain name even after f is enabled again.
    if (macro != nullptr && macro->active > 0) token->no_expand = true;
  }
  return token;
}

std::expected<Token, SyntaxError> MacroExpander::next() {
  while (true) {
    auto token = next_raw();
    if (!token || token->kind != TokenKind::kIdentifier || token->no_expand) return token;
    auto it = state_.macros.find(token->text);
    if (it == state_.macros.end()) return token;
    // Shared ownership keeps the macro alive during the expansion even if its table entry is
    // replaced or erased.
    const std::shared_ptr<Macro> macro = it->second;
    auto expanded = expand(*token, macro);
    if (!expanded) return std::unexpected(std::move(expanded.error()));
    // Not an invocation: the name goes out as it is, and the token after it waits in pushed_back_.
    // After a real expansion the loop reads again, since the replacement may be empty or start
    // with another macro.
    if (!*expanded) return token;
  }
}

std::expected<std::vector<Token>, SyntaxError> MacroExpander::expand_all() {
  std::vector<Token> tokens;
  while (true) {
    auto token = next();
    if (!token) return std::unexpected(std::move(token.error()));
    if (token->kind == TokenKind::kEnd) return tokens;
    tokens.push_back(*token);
  }
}

Token MacroExpander::builtin_value(const Token& name, const Macro& macro) {
  // The version is the default; the branches below replace it for the line and source numbers.
  std::int64_t value = state_.version;
  if (macro.builtin == BuiltinMacro::kLine) {
    auto delta = state_.line_deltas.find(name.span.source);
    value = state_.sources.line_of(name.span.source, name.span.start) +
            (delta == state_.line_deltas.end() ? 0 : delta->second);
  } else if (macro.builtin == BuiltinMacro::kFile) {
    value = name.span.source;
  }
  Token token = name;
  token.kind = TokenKind::kNumber;
  // The token only views its text. A deque does not move its elements when it grows at the end, so
  // earlier views stay valid.
  token.text = state_.arena.emplace_back(std::to_string(value));
  return token;
}

std::expected<bool, SyntaxError> MacroExpander::expand(const Token& name, const std::shared_ptr<Macro>& macro) {
  // Finished replacements count until the next read pops them, so a chain of macros that each end
  // in the next one's name adds up too.
  if (contexts_.size() >= static_cast<std::size_t>(kMaxMacroNesting)) {
    return std::unexpected(state_.error_at(name, "macro expansion nested too deeply"));
  }
  if (macro->builtin != BuiltinMacro::kNone) {
    contexts_.push_back(Context{{builtin_value(name, *macro)}, 0, nullptr});
    return true;
  }
  std::vector<std::vector<Token>> arguments;
  Token invocation = name;
  if (macro->function_like) {
    // Read unexpanded: a macro that would expand to "(" does not start an argument list. The
    // parenthesis may still come from beyond the end of the current replacement.
    auto open = next_raw();
    if (!open) return std::unexpected(std::move(open.error()));
    if (!open->is("(")) {
      pushed_back_ = *open;
      return false;
    }
    Token close;
    auto collected = collect_arguments(name, *macro, close);
    if (!collected) return std::unexpected(std::move(collected.error()));
    arguments = std::move(*collected);
    // Widens the span from the name to the whole call. When the closing parenthesis comes from
    // another source or does not lie after the name, the name's span is kept.
    if (close.span.source == name.span.source && close.span.end > name.span.end) invocation.span.end = close.span.end;
  }
  auto replacement = substitute(invocation, *macro, arguments);
  if (!replacement) return std::unexpected(std::move(replacement.error()));
  // The total covers the whole run, because nesting alone does not bound size: 30 levels of macros
  // that each name the next one twice give 2^30 tokens.
  state_.expanded_tokens += replacement->size();
  if (state_.expanded_tokens > kMaxExpandedTokens) {
    return std::unexpected(state_.error_at(name, "macro expansion is too large"));
  }
  // Raised only after substitution, so that arguments are expanded with the macro still enabled
  // and the inner call in f(f(1)) is replaced too.
  ++macro->active;
  contexts_.push_back(Context{std::move(*replacement), 0, macro});
  return true;
}

std::expected<std::vector<std::vector<Token>>, SyntaxError> MacroExpander::collect_arguments(const Token& name,
                                                                                             const Macro& macro,
                                                                                             Token& close) {
  // Starts with one empty argument, and each top-level comma adds another: "(a,)" gives two, the
  // second empty, and "((a,b),c)" also gives two.
  std::vector<std::vector<Token>> arguments(1);
  int depth = 0;
  while (true) {
    auto token = next_raw();
    if (!token) return std::unexpected(std::move(token.error()));
    if (token->kind == TokenKind::kEnd) {
      return std::unexpected(
          state_.error_at(name, concat("the arguments of macro '", macro.name, "' have no closing parenthesis")));
    }
    if (token->is("(")) {
      ++depth;
    } else if (token->is(")")) {
      if (depth == 0) {
        close = *token;
        break;
      }
      --depth;
    } else if (token->is(",") && depth == 0) {
      arguments.emplace_back();
      continue;
    }
    arguments.back().push_back(*token);
  }
  // "()" means no arguments for a macro without parameters, but one empty argument for a macro
  // with one.
  if (macro.parameters.empty() && arguments.size() == 1 && arguments[0].empty()) arguments.clear();
  if (arguments.size() != macro.parameters.size()) {
    return std::unexpected(
        state_.error_at(name, concat("macro '", macro.name, "' takes ", std::to_string(macro.parameters.size()),
                                     " arguments, not ", std::to_string(arguments.size()))));
  }
  return arguments;
}

std::expected<std::vector<Token>, SyntaxError> MacroExpander::substitute(
    const Token& invocation, const Macro& macro, const std::vector<std::vector<Token>>& arguments) {
  // Filled on first use, so an argument is expanded at most once however often its parameter
  // occurs, and not at all if it is only pasted.
  std::vector<std::optional<std::vector<Token>>> expanded(arguments.size());
  std::vector<Token> tokens;
  std::vector<bool> is_paste;  // per entry of `tokens`: a "##" of the body
  const std::vector<Token>& body = macro.body;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const Token& token = body[i];
    // Only a "##" of the body pastes. One that arrives inside an argument is marked false below
    // and stays an ordinary token.
    if (token.is("##")) {
      tokens.push_back(token);
      is_paste.push_back(true);
      continue;
    }
    const auto parameter = token.kind == TokenKind::kIdentifier
                               ? std::find(macro.parameters.begin(), macro.parameters.end(), token.text)
                               : macro.parameters.end();
    if (parameter == macro.parameters.end()) {
      tokens.push_back(token);
      is_paste.push_back(false);
      continue;
    }
    const auto index = static_cast<std::size_t>(parameter - macro.parameters.begin());
    // Operands of "##" are taken unexpanded. With X defined as 1 and a body "a ## 2", the argument
    // X gives X2, not 12.
    const bool pasted = (i > 0 && body[i - 1].is("##")) || (i + 1 < body.size() && body[i + 1].is("##"));
    if (!pasted && !expanded[index].has_value()) {
      // Each level of nested arguments is a recursive C++ call, so this limit bounds the stack.
      if (depth_ + 1 >= kMaxMacroArgumentNesting) {
        return std::unexpected(state_.error_at(invocation, "macro expansion nested too deeply"));
      }
      TokenListSource source(arguments[index]);
      MacroExpander inner(state_, source, depth_ + 1);
      auto all = inner.expand_all();
      if (!all) return std::unexpected(std::move(all.error()));
      expanded[index] = std::move(*all);
    }
    const std::vector<Token>& argument = pasted ? arguments[index] : *expanded[index];
    if (argument.empty() && pasted) {
      // Keeps an operand on each side of "##" when the argument is empty; without it the paste
      // would take an unrelated neighbour.
      tokens.push_back(placemarker());
      is_paste.push_back(false);
    }
    for (std::size_t k = 0; k < argument.size(); ++k) {
      tokens.push_back(argument[k]);
      if (k == 0) tokens.back().space_before = token.space_before;
      is_paste.push_back(false);
    }
  }

  std::vector<Token> result;
  result.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!is_paste[i]) {
      result.push_back(tokens[i]);
      continue;
    }
    // A definition never ends or starts with "##", so both sides exist.
    Token left = result.back();
    result.pop_back();
    // The joined token goes back on `result` and serves as the left side of a following "##", so
    // chains paste from left to right.
    auto joined = paste(left, tokens[++i], invocation);
    if (!joined) return std::unexpected(std::move(joined.error()));
    result.push_back(*joined);
  }
  std::erase_if(result, is_placemarker);
  for (Token& token : result) {
    // Every token takes the place of the invocation, so errors point at the call and a line number
    // macro in a body gives the line of the call.
    token.span = invocation.span;
    token.line_start = false;
  }
  if (!result.empty()) result.front().space_before = invocation.space_before;
  return result;
}

std::expected<Token, SyntaxError> MacroExpander::paste(const Token& left, const Token& right, const Token& where) {
  if (is_placemarker(left)) return right;
  if (is_placemarker(right)) return left;
  // Stored in the arena because the new token views this text after the local lexer is gone.
  const std::string& text = state_.arena.emplace_back(std::string(left.text) + std::string(right.text));
  Lexer lexer(text, where.span.source, state_.sources);
  auto token = lexer.next();
  // The text must lex as exactly one token: "+" and "=" give "+=", but "a" and "+" stop after "a",
  // and "/" with "/" becomes a comment and leaves none.
  if (!token || token->text.size() != text.size() || token->kind == TokenKind::kNewline ||
      token->kind == TokenKind::kEnd) {
    return std::unexpected(
        state_.error_at(where, concat("pasting '", left.text, "' and '", right.text, "' does not give a valid token")));
  }
  token->space_before = left.space_before;
  // The pasted name is new and may expand on the rescan, unless next_raw() finds its macro active.
  token->no_expand = false;
  return *token;
}

}  // namespace marrowkit::glsl

/*
 * Preprocesses GLSL as a chain of pulls: run() asks a MacroExpander for tokens, the expander asks
 * next_token(), and that reads the Lexer on top of a stack of open files. Directive lines are
 * carried out inside next_token(), so they change the macros, the conditional stack and the file
 * stack between two tokens of the expander's input. When the chain runs dry, the collected tokens
 * go to parse_tokens with the keyword version. Preprocessor keeps what outlasts one parse, such as
 * the registered sources and the counter of source numbers, while a PreprocessingRun holds the
 * state of a single parse.
 */
#include "src/glsl/preprocessor.h"

#include <map>
#include <memory>
#include <utility>

#include "src/glsl/concat.h"
#include "src/glsl/condition_evaluator.h"
#include "src/glsl/depth_limits.h"
#include "src/glsl/directive_lines.h"
#include "src/glsl/keywords.h"
#include "src/glsl/lexer.h"
#include "src/glsl/macro_expander.h"
#include "src/glsl/source_table.h"
#include "src/glsl/token_parser.h"
#include "src/glsl/windows_path.h"
#include "src/util/internal_error.h"

namespace marrowkit::glsl {

// One parse of one source: the files being read, the conditional blocks
// open in them and the directives met so far. It is the base token source
// of the top-level macro expander.
class PreprocessingRun final : public TokenSource {
 public:
  PreprocessingRun(Preprocessor& owner, const ParseOptions& options) : owner_(owner), state_(sources_) {
    // __VERSION__ and the keywords start from the same default but part later: state_.version
    // follows each #version line, keyword_version_ just the first.
    state_.version = options.default_version;
    keyword_version_ = keyword_version(options.default_version, "");
    define_builtin("__LINE__", BuiltinMacro::kLine);
    define_builtin("__FILE__", BuiltinMacro::kFile);
    define_builtin("__VERSION__", BuiltinMacro::kVersion);
    if (options.vulkan_semantics) define_predefined("VULKAN", "100");
  }

  // Serves one parse per object: the macros and included files stay behind in the members, and
  // directives_ is moved out at the end.
  std::expected<PreprocessedTranslationUnit, SyntaxError> run(std::uint32_t source, std::string_view text) {
    sources_.add(source, "", text);
    files_.push_back(OpenFile{std::make_unique<Lexer>(text, source, sources_), "", 0});
    MacroExpander expander(state_, *this);
    std::vector<Token> tokens;
    while (true) {
      auto token = expander.next();
      if (!token) return std::unexpected(std::move(token.error()));
      if (token->kind == TokenKind::kEnd) break;
      tokens.push_back(*token);
    }
    // next_token() swallows the end tokens of the lexers, so a new one is made just past the last
    // byte of the top-level text. For a text of 40 bytes its span is 40 to 40.
    Token end;
    end.span = SourceSpan{source, static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(text.size())};
    tokens.push_back(end);
    // The directive list is empty because the preprocessor makes no kDirective tokens; what it met
    // is returned beside the unit instead.
    auto unit = parse_tokens(TokenParserInput{tokens, {}, keyword_version_, &sources_});
    if (!unit) return std::unexpected(std::move(unit.error()));
    return PreprocessedTranslationUnit{std::move(*unit), std::move(directives_)};
  }

  // Loops until it has a token of active text. The end of an included file is not passed on: the
  // file is popped and reading goes on in the one below, so the expander sees one unbroken stream.
  // A default Token marks the end once the stack is empty.
  std::expected<Token, SyntaxError> next_token() override {
    while (!files_.empty()) {
      Lexer& lexer = *files_.back().lexer;
      auto token = lexer.next();
      if (!token) return token;
      if (token->kind == TokenKind::kEnd) {
        // A block must be closed in the file that opened it. A file entered with 2 blocks open has
        // a base of 2; if 3 are open at its end, one of its own is unfinished, and the error
        // points at the innermost.
        if (conditionals_.size() > files_.back().conditional_base) {
          return std::unexpected(error_at(conditionals_.back().where, "#if has no matching #endif"));
        }
        finished_.push_back(std::move(files_.back().lexer));
        files_.pop_back();
        continue;
      }
      if (token->kind == TokenKind::kNewline) continue;
      // This test stands before the one for active(), since #if and #endif lines have to be paired
      // in skipped text too.
      if (token->is("#") && token->line_start) {
        if (auto done = directive(lexer, *token); !done) return std::unexpected(std::move(done.error()));
        continue;
      }
      if (!active()) continue;
      return token;
    }
    return Token{};
  }

 private:
  struct OpenFile {
    // Held by pointer so that the Lexer keeps its address when files_ grows and when it moves on
    // to finished_.
    std::unique_ptr<Lexer> lexer;
    // The directory that quoted #moj_import paths are joined to.
    std::string directory;
    // How many conditional blocks were open when the file was entered.
    std::size_t conditional_base;
  };

  // The state of one #if up to its #endif. After "#if 0" both active and taken are false, an
  // "#elif 1" makes both true, and a following "#else" leaves taken true but turns active off.
  struct ConditionalBlock {
    // The text around the block is kept.
    bool parent_active;
    // The current group is kept.
    bool active;
    // A group of this block was (or is) kept, so later ones are skipped.
    bool taken;
    // Once set, the block accepts nothing but #endif.
    bool seen_else;
    // The '#' that opened the block, kept to place the error for a missing #endif.
    Token where;
  };

  struct IncludedFile {
    std::string text;
    std::uint32_t source;
  };

  using Status = std::expected<void, SyntaxError>;

  // Looking at the innermost block is enough: one opened in skipped text starts inactive, and
  // continue_block() keeps it so.
  bool active() const {
    return conditionals_.empty() || conditionals_.back().active;
  }

  SyntaxError error_at(const Token& token, std::string message) const {
    return sources_.error_at(token.span.source, token.span.start, std::move(message));
  }

  // The body stays empty, as `builtin` identifies the macro. The predefined flag is what makes
  // check_definable() refuse a later #define or #undef of the name.
  void define_builtin(const char* name, BuiltinMacro builtin) {
    auto macro = std::make_shared<Macro>();
    macro->name = name;
    macro->builtin = builtin;
    macro->predefined = true;
    state_.macros[name] = std::move(macro);
  }

  // The token keeps a view of `value` and not a copy, so the string must outlive the run; the
  // callers here pass literals. Writing to the map directly also bypasses check_definable(), which
  // would refuse the GL_ names.
  void define_predefined(const char* name, const char* value) {
    auto macro = std::make_shared<Macro>();
    macro->name = name;
    macro->predefined = true;
    Token token;
    token.kind = TokenKind::kNumber;
    token.text = value;
    macro->body.push_back(token);
    state_.macros[name] = std::move(macro);
  }

  // The line is lexed even though its tokens are dropped, so a failure of line_tokens() ends the
  // parse in skipped text as well.
  Status skip_line(Lexer& lexer, Token& line_end) {
    auto tokens = lexer.line_tokens(line_end);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    return {};
  }
  Status skip_line(Lexer& lexer) {
    Token line_end;
    return skip_line(lexer, line_end);
  }

  void record(DirectiveKind kind, const Token& hash, const Token& line_end, std::string_view text,
              std::optional<DirectiveNode> node = std::nullopt) {
    directives_.push_back(Directive{
        kind, std::string(text), SourceSpan{hash.span.source, hash.span.start, line_end.span.start}, std::move(node)});
  }

  // `used` is how many tokens the directive has consumed. For "#undef A B" it is 1, and the error
  // points at B.
  Status expect_line_end(const std::vector<Token>& tokens, std::size_t used, const Token& name) {
    if (tokens.size() <= used) return {};
    return std::unexpected(error_at(tokens[used], concat("unexpected '", tokens[used].text, "' after #", name.text)));
  }

  // The order of the tests matters. Conditional directives come first because they need tracking
  // in skipped text; then the active() test drops whatever else stands there, so an unknown
  // directive is an error in active text alone.
  Status directive(Lexer& lexer, const Token& hash) {
    auto name = lexer.next();
    if (!name) return std::unexpected(std::move(name.error()));
    // The line end has been consumed as the name, so there is nothing left to skip. If it was
    // kEnd, next_token() relies on the lexer giving kEnd again on the next call.
    if (name->kind == TokenKind::kNewline || name->kind == TokenKind::kEnd) {
      if (active()) record(DirectiveKind::kEmpty, hash, *name, "");
      return {};
    }
    const std::string_view word = name->kind == TokenKind::kIdentifier ? name->text : std::string_view();
    if (word == "if" || word == "ifdef" || word == "ifndef") return open_block(lexer, hash, *name);
    if (word == "elif" || word == "else" || word == "endif") return continue_block(lexer, hash, *name);
    if (!active()) return skip_line(lexer);
    if (word == "define") return define(lexer, hash);
    if (word == "undef") return undefine(lexer, hash, *name);
    if (word == "pragma" || word == "error" || word == "moj_import") {
      const std::string text(lexer.rest_of_line());
      Token line_end;
      if (auto skipped = skip_line(lexer, line_end); !skipped) return skipped;
      if (word == "error") return std::unexpected(error_at(hash, concat("#error ", text)));
      if (word == "pragma") {
        record(DirectiveKind::kPragma, hash, line_end, text, PragmaDirective{text});
        return {};
      }
      return include(hash, *name, line_end, text);
    }
    // Taken after the directive's name, so the recorded text starts behind it.
    const std::size_t mark = lexer.mark();
    Token line_end;
    auto tokens = lexer.line_tokens(line_end);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    const std::string_view text = lexer.text_to_last_token(mark);
    if (word == "version") {
      auto version = read_version_line(*tokens);
      if (!version) return std::unexpected(error_at(*name, std::move(version.error())));
      if (!version_seen_) {
        version_seen_ = true;
        // Read by run() after the last token is in, so the first #version governs the keywords of
        // the whole text, even of tokens that stand before it.
        keyword_version_ = keyword_version(version->number, version->profile);
        define_profile_macros(*version);
      }
      state_.version = version->number;
      record(DirectiveKind::kVersion, hash, line_end, text, *version);
      return {};
    }
    if (word == "extension") {
      auto extension = read_extension_line(*tokens);
      if (!extension) return std::unexpected(error_at(*name, std::move(extension.error())));
      record(DirectiveKind::kExtension, hash, line_end, text, *extension);
      return {};
    }
    if (word == "line") return line(*tokens, hash, *name, line_end, text);
    return std::unexpected(error_at(*name, concat("unknown preprocessor directive '#", name->text, "'")));
  }

  // Examples: "300 es" defines GL_ES and GL_es_profile, "330" defines GL_core_profile, "150
  // compatibility" defines the core and the compatibility macro, and "120" defines none.
  void define_profile_macros(const VersionDirective& version) {
    if (version.profile == "es") {
      define_predefined("GL_ES", "1");
      define_predefined("GL_es_profile", "1");
      return;
    }
    if (version.number >= 150) define_predefined("GL_core_profile", "1");
    if (version.profile == "compatibility") define_predefined("GL_compatibility_profile", "1");
  }

  // Shared by #define and #undef, so a reserved or predefined name can be neither set nor removed
  // by the text.
  Status check_definable(const Token& name, std::string_view directive_name) {
    if (name.kind != TokenKind::kIdentifier) {
      return std::unexpected(error_at(name, concat("#", directive_name, " needs a macro name")));
    }
    if (name.text == "defined") return std::unexpected(error_at(name, "'defined' cannot be a macro name"));
    if (name.text.starts_with("GL_")) {
      return std::unexpected(error_at(name, "macro names beginning with 'GL_' are reserved"));
    }
    const Macro* existing = state_.find(name.text);
    if (existing != nullptr && existing->predefined) {
      return std::unexpected(error_at(name, concat("the predefined macro '", name.text, "' cannot be changed")));
    }
    return {};
  }

  // Compares tokens by text and by whether a space precedes them, not by how wide it is: "a + b"
  // equals "a  +  b" but not "a+b". The space before the first token is just the gap after the
  // name and is ignored. Parameter names count as well.
  static bool same_definition(const Macro& a, const Macro& b) {
    if (a.function_like != b.function_like || a.parameters != b.parameters || a.body.size() != b.body.size()) {
      return false;
    }
    for (std::size_t i = 0; i < a.body.size(); ++i) {
      if (a.body[i].text != b.body[i].text || (i > 0 && a.body[i].space_before != b.body[i].space_before)) {
        return false;
      }
    }
    return true;
  }

  Status define(Lexer& lexer, const Token& hash) {
    const std::size_t mark = lexer.mark();
    auto name = lexer.next();
    if (!name) return std::unexpected(std::move(name.error()));
    if (auto definable = check_definable(*name, "define"); !definable) return definable;
    auto macro = std::make_shared<Macro>();
    macro->name = std::string(name->text);
    auto token = lexer.next();
    if (!token) return std::unexpected(std::move(token.error()));
    // Only a "(" that touches the name opens a parameter list: "#define F(x) x" is function-like,
    // while "#define F (x)" is an object-like macro with the body "(x)".
    if (token->is("(") && !token->space_before) {
      macro->function_like = true;
      while (true) {
        auto parameter = lexer.next();
        if (!parameter) return std::unexpected(std::move(parameter.error()));
        // Accepted only while the list is empty, so "F()" is fine but "F(a,)" fails on the missing
        // name.
        if (parameter->is(")") && macro->parameters.empty()) break;
        if (parameter->kind != TokenKind::kIdentifier) {
          return std::unexpected(error_at(*parameter, "expected a macro parameter name"));
        }
        for (const std::string& existing : macro->parameters) {
          if (existing == parameter->text) {
            return std::unexpected(error_at(*parameter, concat("the macro parameter '", existing, "' is repeated")));
          }
        }
        macro->parameters.emplace_back(parameter->text);
        auto separator = lexer.next();
        if (!separator) return std::unexpected(std::move(separator.error()));
        if (separator->is(")")) break;
        if (!separator->is(",")) {
          return std::unexpected(error_at(*separator, "expected ',' or ')' in the macro parameters"));
        }
      }
      token = lexer.next();
      if (!token) return std::unexpected(std::move(token.error()));
    }
    // When the loop ends, token holds the line end, which record() uses below to close the span.
    while (token->kind != TokenKind::kNewline && token->kind != TokenKind::kEnd) {
      token->line_start = false;
      macro->body.push_back(*token);
      token = lexer.next();
      if (!token) return std::unexpected(std::move(token.error()));
    }
    // "##" joins the tokens on its two sides, so it needs a neighbour on each.
    if (!macro->body.empty() && (macro->body.front().is("##") || macro->body.back().is("##"))) {
      return std::unexpected(error_at(*name, "'##' cannot stand at either end of a macro"));
    }
    // Repeating a definition unchanged is allowed: a second "#define A 1" passes, "#define A 2"
    // after it is an error.
    auto existing = state_.macros.find(macro->name);
    if (existing != state_.macros.end() && !same_definition(*existing->second, *macro)) {
      return std::unexpected(error_at(*name, concat("the macro '", macro->name, "' is redefined differently")));
    }
    record(DirectiveKind::kDefine, hash, *token, lexer.text_to_last_token(mark));
    state_.macros[macro->name] = std::move(macro);
    return {};
  }

  Status undefine(Lexer& lexer, const Token& hash, const Token& directive_name) {
    const std::size_t mark = lexer.mark();
    Token line_end;
    auto tokens = lexer.line_tokens(line_end);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    if (tokens->empty()) return std::unexpected(error_at(directive_name, "#undef needs a macro name"));
    if (auto definable = check_definable((*tokens)[0], "undef"); !definable) return definable;
    if (auto end = expect_line_end(*tokens, 1, directive_name); !end) return end;
    // Erasing a name that was not defined does nothing, so such an #undef is accepted and
    // recorded.
    state_.macros.erase(std::string((*tokens)[0].text));
    record(DirectiveKind::kUndef, hash, line_end, lexer.text_to_last_token(mark));
    return {};
  }

  // #if, #ifdef, #ifndef.
  Status open_block(Lexer& lexer, const Token& hash, const Token& name) {
    // The block is pushed just so that its #endif finds a partner. With parent_active false none
    // of its groups can become active, and its condition is not evaluated.
    if (!active()) {
      conditionals_.push_back(ConditionalBlock{false, false, true, false, hash});
      return skip_line(lexer);
    }
    const std::size_t mark = lexer.mark();
    Token line_end;
    auto tokens = lexer.line_tokens(line_end);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    bool value = false;
    DirectiveKind kind = DirectiveKind::kIf;
    if (name.text == "if") {
      auto evaluated = evaluate(*tokens, name);
      if (!evaluated) return std::unexpected(std::move(evaluated.error()));
      value = *evaluated;
    } else {
      kind = name.text == "ifdef" ? DirectiveKind::kIfdef : DirectiveKind::kIfndef;
      if (tokens->empty() || (*tokens)[0].kind != TokenKind::kIdentifier) {
        return std::unexpected(error_at(name, concat("#", name.text, " needs a macro name")));
      }
      if (auto end = expect_line_end(*tokens, 1, name); !end) return end;
      // One comparison serves both kinds. For #ifndef with an undefined name it is false == false,
      // which keeps the group; with a defined name it is true == false, which skips it.
      value = (state_.find((*tokens)[0].text) != nullptr) == (kind == DirectiveKind::kIfdef);
    }
    record(kind, hash, line_end, lexer.text_to_last_token(mark));
    conditionals_.push_back(ConditionalBlock{true, value, value, false, hash});
    return {};
  }

  // #elif, #else, #endif.
  Status continue_block(Lexer& lexer, const Token& hash, const Token& name) {
    // Blocks below the base belong to the including file; an included file may not continue or
    // close them.
    if (conditionals_.size() <= files_.back().conditional_base) {
      return std::unexpected(error_at(name, concat("#", name.text, " without #if")));
    }
    ConditionalBlock& block = conditionals_.back();
    if (block.seen_else && name.text != "endif") {
      return std::unexpected(error_at(name, concat("#", name.text, " after #else")));
    }
    // These lines are passed over without a look at their tokens, so an #elif after a taken group
    // is not evaluated. The #endif must still pop the block, and #else must still be noted for the
    // check above.
    if (!block.parent_active || (name.text == "elif" && block.taken)) {
      block.active = false;
      if (name.text == "endif") conditionals_.pop_back();
      if (name.text == "else") block.seen_else = true;
      return skip_line(lexer);
    }
    const std::size_t mark = lexer.mark();
    Token line_end;
    auto tokens = lexer.line_tokens(line_end);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    const std::string_view text = lexer.text_to_last_token(mark);
    if (name.text == "elif") {
      auto evaluated = evaluate(*tokens, name);
      if (!evaluated) return std::unexpected(std::move(evaluated.error()));
      // taken is known to be false here, because the branch above handled the other case, so a
      // plain assignment cannot lose an earlier taken group.
      block.active = block.taken = *evaluated;
      record(DirectiveKind::kElif, hash, line_end, text);
      return {};
    }
    if (auto end = expect_line_end(*tokens, 0, name); !end) return end;
    if (name.text == "else") {
      // Reads taken before the next line overwrites it: after a skipped "#if 0" it is false and
      // this group is kept, after "#if 1" it is true and the group is skipped.
      block.active = !block.taken;
      block.taken = true;
      block.seen_else = true;
      record(DirectiveKind::kElse, hash, line_end, text);
    } else {
      conditionals_.pop_back();
      record(DirectiveKind::kEndif, hash, line_end, text);
    }
    return {};
  }

  // An #if or #elif line: `defined` first, then macros, then the value.
  std::expected<bool, SyntaxError> evaluate(const std::vector<Token>& tokens, const Token& name) {
    // `defined` is replaced by 1 or 0 before expansion, as its operand must not be expanded. With
    // A defined as 3, "defined A" becomes 1; expanding first would leave "defined 3".
    std::vector<Token> replaced;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].kind != TokenKind::kIdentifier || tokens[i].text != "defined") {
        replaced.push_back(tokens[i]);
        continue;
      }
      std::size_t at = i + 1;
      const bool parenthesized = at < tokens.size() && tokens[at].is("(");
      if (parenthesized) ++at;
      if (at >= tokens.size() || tokens[at].kind != TokenKind::kIdentifier ||
          (parenthesized && (at + 1 >= tokens.size() || !tokens[at + 1].is(")")))) {
        return std::unexpected(error_at(tokens[i], "'defined' needs a macro name"));
      }
      Token value = tokens[i];
      value.kind = TokenKind::kNumber;
      value.text = state_.find(tokens[at].text) != nullptr ? "1" : "0";
      replaced.push_back(value);
      // Left on the last token used, since the loop adds one. For "defined ( A )" starting at 0,
      // at is 2 and i becomes 3.
      i = parenthesized ? at + 1 : at;
    }
    // The expander gets a source of its own holding just this line, so a macro call in it cannot
    // pull in tokens from the lines that follow.
    TokenListSource source(replaced);
    MacroExpander expander(state_, source);
    auto expanded = expander.expand_all();
    if (!expanded) return std::unexpected(std::move(expanded.error()));
    return evaluate_condition(*expanded, state_, name);
  }

  Status line(const std::vector<Token>& tokens, const Token& hash, const Token& name, const Token& line_end,
              std::string_view text) {
    TokenListSource source(tokens);
    MacroExpander expander(state_, source);
    auto expanded = expander.expand_all();
    if (!expanded) return std::unexpected(std::move(expanded.error()));
    std::uint64_t number = 0;
    std::uint64_t source_number = 0;
    if (expanded->empty() || expanded->size() > 2 || (*expanded)[0].kind != TokenKind::kNumber ||
        !parse_integer_constant((*expanded)[0].text, number) ||
        (expanded->size() == 2 && !parse_integer_constant((*expanded)[1].text, source_number))) {
      return std::unexpected(error_at(name, "#line needs a line number and optionally a source number"));
    }
    const std::int64_t next_line = sources_.line_of(hash.span.source, hash.span.start) + 1;
    state_.line_deltas[hash.span.source] = static_cast<std::int64_t>(number) - next_line;
    record(DirectiveKind::kLine, hash, line_end, text);
    return {};
  }

  Status include(const Token& hash, const Token& name, const Token& line_end, std::string_view text) {
    auto target = read_moj_import_line(text);
    if (!target) return std::unexpected(error_at(name, std::move(target.error())));
    // files_ counts the registered source too, so a limit of 8 would allow 7 nested files. This is
    // also what stops a file that imports itself.
    if (files_.size() >= static_cast<std::size_t>(kMaxIncludeDepth)) {
      return std::unexpected(error_at(name, "#moj_import nests too deeply"));
    }
    FileSystem& file_system = owner_.file_system_;
    std::optional<std::string> resolved;
    if (!target->angle_brackets) {
      std::string candidate = join_windows_path(files_.back().directory, target->path);
      if (file_system.exists(candidate)) resolved = std::move(candidate);
    }
    for (std::size_t i = 0; !resolved.has_value() && i < owner_.include_directories_.size(); ++i) {
      std::string candidate = join_windows_path(owner_.include_directories_[i], target->path);
      if (file_system.exists(candidate)) resolved = std::move(candidate);
    }
    if (!resolved.has_value()) {
      return std::unexpected(error_at(name, concat("'#moj_import' : could not find file for ", target->path)));
    }
    // The canonical path is the cache key, so different spellings that resolve to one path share
    // one text and one source number.
    auto canonical = file_system.canonicalize(*resolved);
    if (!canonical) return std::unexpected(error_at(name, std::move(canonical.error())));
    auto cached = included_.find(*canonical);
    if (cached == included_.end()) {
      auto read = file_system.read(*canonical);
      if (!read) return std::unexpected(error_at(name, std::move(read.error())));
      // The number comes from the counter that add_source() uses, so included files and registered
      // sources are numbered in one series. The text goes into the map first and is handed to
      // sources_ from there, where it will stay.
      cached = included_.emplace(*canonical, IncludedFile{std::move(*read), owner_.next_source_++}).first;
      sources_.add(cached->second.source, *canonical, cached->second.text);
    }
    record(DirectiveKind::kMojImport, hash, line_end, text, *target);
    // Every inclusion gets a new Lexer over the shared text. The includer's line has already been
    // consumed, so reading resumes behind it when this file is popped. The directory is that of
    // the canonical path, and the present count of open blocks becomes the file's base.
    files_.push_back(OpenFile{std::make_unique<Lexer>(cached->second.text, cached->second.source, sources_),
                              std::string(windows_parent_directory(cached->first)), conditionals_.size()});
    return {};
  }

  Preprocessor& owner_;
  // Must be declared before state_, which is constructed from it.
  SourceTable sources_;
  ExpansionState state_;
  // A stack: the back is the file being read, the front the registered source.
  std::vector<OpenFile> files_;
  // Lexers of files read to their end: their tokens point into them.
  std::vector<std::unique_ptr<Lexer>> finished_;
  std::vector<ConditionalBlock> conditionals_;
  std::vector<Directive> directives_;
  // Map nodes do not move, so the text given to lexers and to sources_ stays in place as more
  // files are added.
  std::map<std::string, IncludedFile, std::less<>> included_;
  bool version_seen_ = false;
  std::uint32_t keyword_version_ = 110;
};

Preprocessor::Preprocessor(FileSystem& file_system, std::vector<std::string> include_directories)
    : file_system_(file_system), include_directories_(std::move(include_directories)) {}

std::uint32_t Preprocessor::add_source(std::string_view text) {
  // Registration is refused from 0x8000'0000 on.
  if (next_source_ >= 0x8000'0000u) internal_error("too many GLSL sources");
  sources_.emplace_back(next_source_, text);
  return next_source_++;
}

// Each call builds a new PreprocessingRun, so macros and cached files do not carry over from one
// parse to the next. An unknown number is a mistake of the caller and ends in internal_error(),
// not in a SyntaxError.
std::expected<PreprocessedTranslationUnit, SyntaxError> Preprocessor::parse(std::uint32_t source,
                                                                            const ParseOptions& options) {
  for (const auto& [number, text] : sources_) {
    if (number == source) {
      PreprocessingRun run(*this, options);
      return run.run(source, text);
    }
  }
  internal_error(concat("GLSL source ", std::to_string(source), " is not registered"));
}

std::expected<PreprocessedTranslationUnit, SyntaxError> preprocess_and_parse(
    std::string_view text, FileSystem& file_system, std::vector<std::string> include_directories,
    const ParseOptions& options) {
  // A new Preprocessor counts from 0, so `text` is source 0 and the files it imports are numbered
  // from 1.
  Preprocessor preprocessor(file_system, std::move(include_directories));
  const std::uint32_t source = preprocessor.add_source(text);
  return preprocessor.parse(source, options);
}

}  // namespace marrowkit::glsl

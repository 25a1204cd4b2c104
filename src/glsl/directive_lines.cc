/*
 * Checks what follows the name of three directives and turns it into a node value, or into a
 * message that carries no position. The #version and #extension readers work on tokens, while the
 * #moj_import reader works on raw text, so its path keeps its exact spelling.
 */
#include "src/glsl/directive_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "src/glsl/concat.h"

namespace marrowkit::glsl {

std::expected<VersionDirective, std::string> read_version_line(std::span<const Token> tokens) {
  VersionDirective version;
  // At most six digits are allowed, so the number stays below 1000000 and the 32-bit sum below
  // cannot overflow. Requiring digits alone also refuses "0x10" and "330u", which are number
  // tokens as well.
  if (tokens.empty() || tokens[0].kind != TokenKind::kNumber ||
      !std::all_of(tokens[0].text.begin(), tokens[0].text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      tokens[0].text.size() > 6) {
    return std::unexpected("#version needs a version number");
  }
  // Clears the default of 110, which the digits would otherwise be appended to.
  version.number = 0;
  for (const char c : tokens[0].text) version.number = version.number * 10 + static_cast<std::uint32_t>(c - '0');
  if (tokens.size() >= 2) {
    const std::string_view profile = tokens[1].text;
    if (tokens[1].kind != TokenKind::kIdentifier ||
        (profile != "core" && profile != "compatibility" && profile != "es")) {
      return std::unexpected(concat("unknown #version profile '", profile, "'"));
    }
    version.profile = profile;
  }
  if (tokens.size() > 2) return std::unexpected(concat("unexpected '", tokens[2].text, "' after #version"));
  return version;
}

std::expected<ExtensionDirective, std::string> read_extension_line(std::span<const Token> tokens) {
  if (tokens.size() != 3 || tokens[0].kind != TokenKind::kIdentifier || !tokens[1].is(":") ||
      tokens[2].kind != TokenKind::kIdentifier) {
    return std::unexpected("#extension needs the form NAME : BEHAVIOR");
  }
  static constexpr std::array<ExtensionBehavior, 4> kBehaviors = {
      ExtensionBehavior::kRequire, ExtensionBehavior::kEnable, ExtensionBehavior::kWarn, ExtensionBehavior::kDisable};
  // Comparing with extension_behavior_name keeps the words accepted here the same as the words it
  // returns.
  for (const ExtensionBehavior behavior : kBehaviors) {
    if (extension_behavior_name(behavior) == tokens[2].text) {
      return ExtensionDirective{std::string(tokens[0].text), behavior};
    }
  }
  return std::unexpected(concat("unknown #extension behavior '", tokens[2].text, "'"));
}

std::expected<MojImportDirective, std::string> read_moj_import_line(std::string_view text) {
  const std::string_view needs = "#moj_import needs a file name between <> or \"\"";
  if (text.empty() || (text[0] != '<' && text[0] != '"')) return std::unexpected(std::string(needs));
  // Only the matching closer ends the path, so <a"b> names a"b.
  const char close = text[0] == '<' ? '>' : '"';
  const std::size_t end = text.find(close, 1);
  if (end == std::string_view::npos) return std::unexpected(std::string(needs));
  std::string_view rest = text.substr(end + 1);
  // When only blanks remain the search returns npos; the minimum turns that into the full length,
  // since removing more than the view holds is undefined.
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t\v\f")));
  if (!rest.empty() && !rest.starts_with("//") && !rest.starts_with("/*")) {
    return std::unexpected("unexpected text after the file name of #moj_import");
  }
  return MojImportDirective{std::string(text.substr(1, end - 1)), close == '>'};
}

}  // namespace marrowkit::glsl

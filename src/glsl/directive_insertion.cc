/*
 * Merges two ordered lists, the declarations of a unit and the directives of its parse, into a new
 * declaration list. A first pass over the directives settles the one #version node; the second
 * moves declarations across and puts directive nodes between them.
 */
#include "src/glsl/directive_insertion.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace marrowkit::glsl {

void insert_directives(TranslationUnit& unit, std::span<const Directive> directives) {
  std::optional<VersionDirective> version;
  for (const Directive& directive : directives) {
    if (directive.kind != DirectiveKind::kVersion || !directive.node.has_value()) continue;
    const auto& line = std::get<VersionDirective>(*directive.node);
    // The profile starts empty and is filled below, so "#version 150" followed by "#version 330
    // core" gives 330 core.
    if (!version.has_value()) version = VersionDirective{line.number, {}};
    version->number = std::max(version->number, line.number);
    if (version->profile.empty()) version->profile = line.profile;
  }

  std::vector<ExternalDeclaration>& declarations = unit.declarations;
  std::vector<ExternalDeclaration> merged;
  merged.reserve(declarations.size() + directives.size());
  std::size_t cursor = 0;
  bool version_placed = false;
  for (const Directive& directive : directives) {
    // The source is compared first because offsets into different sources have no common order.
    while (cursor < declarations.size() && declarations[cursor].span.source == directive.span.source &&
           declarations[cursor].span.start < directive.span.end) {
      merged.push_back(std::move(declarations[cursor++]));
    }
    switch (directive.kind) {
      case DirectiveKind::kVersion:
        if (version_placed) break;
        version_placed = true;
        merged.push_back(ExternalDeclaration{*version, directive.span});
        break;
      case DirectiveKind::kExtension:
      case DirectiveKind::kPragma:
        if (directive.node.has_value()) merged.push_back(ExternalDeclaration{*directive.node, directive.span});
        break;
      default:
        break;
    }
  }
  // Declarations behind the last directive still have to be moved, or they would be lost when the
  // list is replaced.
  for (; cursor < declarations.size(); ++cursor) merged.push_back(std::move(declarations[cursor]));
  declarations = std::move(merged);
}

}  // namespace marrowkit::glsl

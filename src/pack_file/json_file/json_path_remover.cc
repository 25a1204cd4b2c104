/*
 * Compiles a path into segments and walks a document along them, removing the members the last
 * segment names. compile() refuses what remove_below could not carry out, so the walk needs no
 * error path. remove_below calls itself with the next segment for the values it reaches, and hands
 * a descendant segment to remove_descendants, which searches the rest of the tree.
 */
#include "src/pack_file/json_file/json_path_remover.h"

namespace marrowkit {
namespace {

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The member name at the start of `rest`, consumed; empty when none.
std::string take_name(std::string_view& rest) {
  std::size_t length = 0;
  while (length < rest.size() && is_name_byte(rest[length])) ++length;
  std::string name(rest.substr(0, length));
  rest.remove_prefix(length);
  return name;
}

// Removes `name` from every object at or below `value`. A removed member's
// own value is not searched: whatever it held went with it.
void remove_descendants(JsonValue& value, std::string_view name) {
  if (auto* object = value.get_if<JsonObject>()) {
    // Removed before the loop, as swap-removal inside it would move members under the iteration.
    object->swap_remove(name);
    for (auto& member : *object) remove_descendants(member.second, name);
  } else if (auto* array = value.get_if<JsonArray>()) {
    for (JsonValue& element : *array) remove_descendants(element, name);
  }
}

}  // namespace

std::optional<JsonPathRemover> JsonPathRemover::compile(std::string_view path) {
  if (!path.starts_with('$')) return std::nullopt;
  std::string_view rest = path.substr(1);
  std::vector<Segment> segments;
  while (!rest.empty()) {
    // Tested before the single dot, which would match too and then find no name, so that $..a
    // would be refused.
    if (rest.starts_with("..")) {
      rest.remove_prefix(2);
      segments.push_back({Segment::Kind::kDescendant, take_name(rest)});
      if (segments.back().name.empty()) return std::nullopt;
    } else if (rest.starts_with('.')) {
      rest.remove_prefix(1);
      segments.push_back({Segment::Kind::kChild, take_name(rest)});
      if (segments.back().name.empty()) return std::nullopt;
    } else if (rest.starts_with("[*]")) {
      rest.remove_prefix(3);
      segments.push_back({Segment::Kind::kWildcard, {}});
    } else if (rest.starts_with("['")) {
      rest.remove_prefix(2);
      const std::size_t close = rest.find("']");
      // A bracket name runs to the first closing quote and bracket and may hold bytes that
      // is_name_byte refuses, but it may not be empty.
      if (close == std::string_view::npos || close == 0) return std::nullopt;
      segments.push_back({Segment::Kind::kChild, std::string(rest.substr(0, close))});
      rest.remove_prefix(close + 2);
    } else {
      return std::nullopt;
    }
  }
  // A bare $ has no segments, and remove_below reads segment 0 unchecked.
  if (segments.empty() || segments.back().kind == Segment::Kind::kWildcard) return std::nullopt;
  // remove_below does not go on after a descendant segment, so anything behind it would be
  // silently ignored.
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    if (segments[i].kind == Segment::Kind::kDescendant) return std::nullopt;
  }
  return JsonPathRemover(std::move(segments));
}

void JsonPathRemover::remove_from(JsonValue& document) const {
  remove_below(document, 0);
}

// For $.elements[*].color, segment 0 finds elements, segment 1 visits each entry and segment 2
// removes color from it. A value of the wrong type or a missing member ends that branch with no
// change, so a string among the entries is skipped.
void JsonPathRemover::remove_below(JsonValue& value, std::size_t segment) const {
  const Segment& current = segments_[segment];
  const bool last = segment + 1 == segments_.size();
  switch (current.kind) {
    case Segment::Kind::kChild:
      if (auto* object = value.get_if<JsonObject>()) {
        if (last) {
          object->swap_remove(current.name);
        } else if (JsonValue* child = object->find(current.name)) {
          remove_below(*child, segment + 1);
        }
      }
      return;
    case Segment::Kind::kWildcard:
      if (auto* object = value.get_if<JsonObject>()) {
        for (auto& member : *object) remove_below(member.second, segment + 1);
      } else if (auto* array = value.get_if<JsonArray>()) {
        for (JsonValue& element : *array) remove_below(element, segment + 1);
      }
      return;
    case Segment::Kind::kDescendant:
      remove_descendants(value, current.name);
      return;
  }
}

}  // namespace marrowkit

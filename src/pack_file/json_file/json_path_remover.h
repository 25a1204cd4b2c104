// JsonPathRemover: a compiled JSONPath expression that removes what it
// selects from a document. Only the forms of the debloat lists exist:
//   $            the root value
//   .name        the member `name` of each current object
//   ['name']     the same, bracket form
//   [*]          every element of each current array and every member value
//                of each current object
//   ..name       the member `name` of each current value and of every object
//                nested at any depth inside it, through arrays and objects;
//                only as the last segment
// The last segment must select by name (.name, ['name'] or ..name), so a
// path only ever removes object members.
//
// Removal has the effect of selecting everything first and then removing
// each selected member by following its chain of keys and indices from the
// root, skipping chains that an earlier removal cut off. A member is removed
// by swap-removal: the object's last member takes its place.
#ifndef MARROWKIT_SRC_PACK_FILE_JSON_FILE_JSON_PATH_REMOVER_H_
#define MARROWKIT_SRC_PACK_FILE_JSON_FILE_JSON_PATH_REMOVER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/json/json_value.h"

namespace marrowkit {

class JsonPathRemover {
 public:
  // The compiled path, or nullopt when it is not of the forms above.
  static std::optional<JsonPathRemover> compile(std::string_view path);

  void remove_from(JsonValue& document) const;

 private:
  struct Segment {
    enum class Kind { kChild, kWildcard, kDescendant };
    Kind kind;
    std::string name;  // empty for kWildcard
  };

  explicit JsonPathRemover(std::vector<Segment> segments) : segments_(std::move(segments)) {}
  void remove_below(JsonValue& value, std::size_t segment) const;

  std::vector<Segment> segments_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_JSON_FILE_JSON_PATH_REMOVER_H_

// JsonValue: one parsed JSON document or part of it. A value is null, a
// boolean, a number, a string, an array or an object.
//
// Numbers keep the form they were read in: a non-negative integer that fits
// is a std::uint64_t, a negative integer that fits is a std::int64_t (so an
// int64_t is always negative), everything else (a fraction, an exponent, or
// an integer beyond both types) is a finite double.
//
// JsonObject keeps its members in insertion order. Inserting a key that is
// already present keeps the member where it is and replaces its value, so a
// parsed object with a repeated key has the first occurrence's position and
// the last occurrence's value. Keys and strings hold UTF-8 text with escapes
// decoded.
#ifndef MARROWKIT_SRC_JSON_JSON_VALUE_H_
#define MARROWKIT_SRC_JSON_JSON_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace marrowkit {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonMember = std::pair<std::string, JsonValue>;

class JsonObject {
 public:
  JsonObject() = default;
  JsonObject(std::initializer_list<JsonMember> members);
  // Takes members whose keys are all different, in their order.
  explicit JsonObject(std::vector<JsonMember> members_with_distinct_keys);

  std::size_t size() const;
  bool empty() const;

  // The member of that key, or nullptr.
  JsonValue* find(std::string_view key);
  const JsonValue* find(std::string_view key) const;

  // Appends a member, or replaces the value of the member that has `key`
  // already (keeping its position). Returns the member's value.
  JsonValue& insert_or_assign(std::string key, JsonValue value);
  // The value of the member that has `key`, or of a new null member
  // appended for it; `second` tells whether the member is new.
  std::pair<JsonValue*, bool> try_emplace(std::string_view key);

  // Removes the member at `index` by moving the last member into its place.
  void swap_remove(std::size_t index);
  // swap_remove of the member with `key`, if there is one. Returns whether
  // a member was removed.
  bool swap_remove(std::string_view key);

  std::vector<JsonMember>::iterator begin();
  std::vector<JsonMember>::iterator end();
  std::vector<JsonMember>::const_iterator begin() const;
  std::vector<JsonMember>::const_iterator end() const;
  const JsonMember& operator[](std::size_t index) const;
  JsonMember& operator[](std::size_t index);

  // Same members with equal values in the same order.
  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  std::size_t find_index(std::string_view key) const;
  void rebuild_index();
  void index_member(std::size_t index);
  void index_last_member();

  std::vector<JsonMember> members_;
  // Open-addressing table of member index + 1 (0 = empty slot), kept only
  // for objects with many members; empty otherwise and after a removal.
  std::vector<std::uint32_t> index_;
};

class JsonValue {
 public:
  using Storage =
      std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, JsonArray, JsonObject>;

  JsonValue() : storage_(nullptr) {}
  JsonValue(std::nullptr_t) : storage_(nullptr) {}
  JsonValue(bool value) : storage_(value) {}
  JsonValue(std::uint64_t value) : storage_(value) {}
  // Non-negative values are stored as std::uint64_t.
  JsonValue(std::int64_t value);
  JsonValue(int value) : JsonValue(static_cast<std::int64_t>(value)) {}
  JsonValue(double value) : storage_(value) {}
  JsonValue(std::string value) : storage_(std::move(value)) {}
  JsonValue(const char* value) : storage_(std::string(value)) {}
  JsonValue(JsonArray value) : storage_(std::move(value)) {}
  JsonValue(JsonObject value) : storage_(std::move(value)) {}

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(storage_);
  }
  template <typename T>
  T* get_if() {
    return std::get_if<T>(&storage_);
  }
  template <typename T>
  const T* get_if() const {
    return std::get_if<T>(&storage_);
  }
  const Storage& storage() const {
    return storage_;
  }
  Storage& storage() {
    return storage_;
  }

  friend bool operator==(const JsonValue& a, const JsonValue& b) {
    return a.storage_ == b.storage_;
  }

 private:
  Storage storage_;
};

// Defined here, where JsonValue is complete: the member pairs hold one.
inline std::size_t JsonObject::size() const {
  return members_.size();
}
inline bool JsonObject::empty() const {
  return members_.empty();
}
inline std::vector<JsonMember>::iterator JsonObject::begin() {
  return members_.begin();
}
inline std::vector<JsonMember>::iterator JsonObject::end() {
  return members_.end();
}
inline std::vector<JsonMember>::const_iterator JsonObject::begin() const {
  return members_.begin();
}
inline std::vector<JsonMember>::const_iterator JsonObject::end() const {
  return members_.end();
}
inline const JsonMember& JsonObject::operator[](std::size_t index) const {
  return members_[index];
}
inline JsonMember& JsonObject::operator[](std::size_t index) {
  return members_[index];
}

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_JSON_JSON_VALUE_H_

/*
 * Keeps an object's members in one vector and, past 12 of them, finds keys through a hash table of
 * positions in it. Key lookups go through find_index, which scans while the table is empty and
 * probes it otherwise. Appends extend the vector first and index the new member after; a removal
 * drops the table, and a later append past the limit rebuilds it whole.
 */
#include "src/json/json_value.h"

#include <functional>

namespace marrowkit {
namespace {

// Objects up to this size are searched linearly; larger ones get a table.
constexpr std::size_t kLinearSearchLimit = 12;
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

std::size_t hash_key(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

}  // namespace

JsonValue::JsonValue(std::int64_t value) {
  // Equality compares the stored type as well as the number, so an int 5 must land in the unsigned
  // form to equal a 5 held as std::uint64_t.
  if (value >= 0) {
    storage_ = static_cast<std::uint64_t>(value);
  } else {
    storage_ = value;
  }
}

JsonObject::JsonObject(std::initializer_list<JsonMember> members) {
  for (const JsonMember& member : members) insert_or_assign(member.first, member.second);
}

JsonObject::JsonObject(std::vector<JsonMember> members_with_distinct_keys)
    : members_(std::move(members_with_distinct_keys)) {
  if (members_.size() > kLinearSearchLimit) rebuild_index();
}

std::size_t JsonObject::find_index(std::string_view key) const {
  if (index_.empty()) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (members_[i].first == key) return i;
    }
    return kNotFound;
  }
  const std::size_t mask = index_.size() - 1;
  // Linear probing; the mask can replace a modulo because the capacity is a power of two. A search
  // for an absent key ends because the table is at most half full and so has an empty slot.
  for (std::size_t slot = hash_key(key) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = index_[slot];
    if (entry == 0) return kNotFound;
    if (members_[entry - 1].first == key) return entry - 1;
  }
}

void JsonObject::index_member(std::size_t index) {
  const std::size_t mask = index_.size() - 1;
  std::size_t slot = hash_key(members_[index].first) & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  index_[slot] = static_cast<std::uint32_t>(index + 1);
}

void JsonObject::rebuild_index() {
  // Doubling from 32 keeps a power of two: 13 members need 26 slots and get 32, 17 need 34 and get
  // 64.
  std::size_t capacity = 32;
  while (capacity < members_.size() * 2) capacity *= 2;
  index_.assign(capacity, 0);
  for (std::size_t i = 0; i < members_.size(); ++i) index_member(i);
}

JsonValue* JsonObject::find(std::string_view key) {
  const std::size_t i = find_index(key);
  return i == kNotFound ? nullptr : &members_[i].second;
}

const JsonValue* JsonObject::find(std::string_view key) const {
  const std::size_t i = find_index(key);
  return i == kNotFound ? nullptr : &members_[i].second;
}

JsonValue& JsonObject::insert_or_assign(std::string key, JsonValue value) {
  if (const std::size_t i = find_index(key); i != kNotFound) {
    members_[i].second = std::move(value);
    return members_[i].second;
  }
  members_.emplace_back(std::move(key), std::move(value));
  index_last_member();
  return members_.back().second;
}

std::pair<JsonValue*, bool> JsonObject::try_emplace(std::string_view key) {
  if (const std::size_t i = find_index(key); i != kNotFound) return {&members_[i].second, false};
  members_.emplace_back(std::string(key), JsonValue());
  index_last_member();
  return {&members_.back().second, true};
}

void JsonObject::index_last_member() {
  if (members_.size() > kLinearSearchLimit) {
    // Keep the table at most half full.
    if (index_.size() < members_.size() * 2) {
      rebuild_index();
    } else {
      index_member(members_.size() - 1);
    }
  }
}

void JsonObject::swap_remove(std::size_t index) {
  if (index + 1 != members_.size()) members_[index] = std::move(members_.back());
  members_.pop_back();
  // The moved member's entry would still give its old position, and emptying a single slot could
  // cut a probe chain, so the whole table goes.
  index_.clear();
}

bool JsonObject::swap_remove(std::string_view key) {
  const std::size_t i = find_index(key);
  if (i == kNotFound) return false;
  swap_remove(i);
  return true;
}

bool operator==(const JsonObject& a, const JsonObject& b) {
  return a.members_ == b.members_;
}

}  // namespace marrowkit

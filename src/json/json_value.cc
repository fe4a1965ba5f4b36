/*
 * Keeps object members sorted and unique, and integers in one representation. Lookup by binary
 * search and member-by-member equality both depend on that order, so the constructor establishes
 * it and set preserves it.
 */
#include "json/json_value.h"

#include <algorithm>
#include <utility>

namespace brevlo {
namespace {

bool key_less(const JsonMember& member, std::string_view key) { return std::string_view(member.key) < key; }

}  // namespace

// Defaulted here rather than in the class because JsonMember is still incomplete where JsonObject
// is defined.
JsonObject::JsonObject() = default;
JsonObject::JsonObject(const JsonObject&) = default;
JsonObject::JsonObject(JsonObject&&) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject&) = default;
JsonObject& JsonObject::operator=(JsonObject&&) noexcept = default;
JsonObject::~JsonObject() = default;

JsonObject::JsonObject(std::vector<JsonMember> members) : members_(std::move(members)) {
  // A stable sort keeps repeated keys in input order, so the last of each run
  // is the one given last. string_view comparison is by unsigned byte value.
  std::stable_sort(members_.begin(), members_.end(), [](const JsonMember& a, const JsonMember& b) {
    return std::string_view(a.key) < std::string_view(b.key);
  });
  // Compacts in place: kept is the next slot to fill and never passes it. For keys a, a, b the
  // first a is passed over, the second moves to slot 0 and b to slot 1.
  auto kept = members_.begin();
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    auto next = std::next(it);
    if (next != members_.end() && next->key == it->key) continue;
    // Skips moving an element onto itself.
    if (kept != it) *kept = std::move(*it);
    ++kept;
  }
  members_.erase(kept, members_.end());
}

JsonObject::JsonObject(std::initializer_list<JsonMember> members)
    : JsonObject(std::vector<JsonMember>(members)) {}

void JsonObject::set(std::string key, JsonValue value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    // lower_bound gave the first member not below key, so inserting there keeps the order.
    members_.insert(it, JsonMember{std::move(key), std::move(value)});
  }
}

const JsonValue* JsonObject::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it != members_.end() && it->key == key) return &it->value;
  return nullptr;
}

bool operator==(const JsonObject& a, const JsonObject& b) { return a.members_ == b.members_; }

JsonValue::JsonValue(std::int64_t value) {
  // Equality also compares which alternative is held, so a signed 5 has to be stored as unsigned
  // to equal an unsigned 5.
  if (value >= 0) {
    data_ = static_cast<std::uint64_t>(value);
  } else {
    data_ = value;
  }
}

}  // namespace brevlo

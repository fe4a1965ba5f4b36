#pragma once

#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brevlo {

class JsonValue;
struct JsonMember;

using JsonArray = std::vector<JsonValue>;

// The members of a JSON object, kept sorted by key in ascending byte order
// with one member per key. A sorted vector rather than a tree: objects are
// read once and then only looked up or written in order.
class JsonObject {
 public:
  JsonObject();
  // Sorts `members` by key; of repeated keys the last one given is kept.
  explicit JsonObject(std::vector<JsonMember> members);
  JsonObject(std::initializer_list<JsonMember> members);
  JsonObject(const JsonObject&);
  JsonObject(JsonObject&&) noexcept;
  JsonObject& operator=(const JsonObject&);
  JsonObject& operator=(JsonObject&&) noexcept;
  ~JsonObject();

  // Adds the member, or replaces the value of the member with that key.
  void set(std::string key, JsonValue value);
  // The value of the member `key`, or nullptr.
  const JsonValue* find(std::string_view key) const;

  const std::vector<JsonMember>& members() const { return members_; }
  std::size_t size() const;
  bool empty() const;

  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  std::vector<JsonMember> members_;
};

// A generic JSON value. Integers are held as unsigned 64-bit when they are not
// negative and as signed 64-bit only when they are, so that one number has one
// representation; other numbers are doubles.
class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Double, String, Array, Object };

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : data_(value) {}
  JsonValue(int value) : JsonValue(static_cast<std::int64_t>(value)) {}
  JsonValue(std::int64_t value);
  JsonValue(std::uint64_t value) : data_(value) {}
  JsonValue(double value) : data_(value) {}
  JsonValue(std::string value) : data_(std::move(value)) {}
  JsonValue(std::string_view value) : data_(std::string(value)) {}
  JsonValue(const char* value) : data_(std::string(value)) {}
  JsonValue(JsonArray value) : data_(std::move(value)) {}
  JsonValue(JsonObject value) : data_(std::move(value)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }

  // Each accessor requires the matching kind.
  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
  double as_double() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const JsonArray& as_array() const { return std::get<JsonArray>(data_); }
  const JsonObject& as_object() const { return std::get<JsonObject>(data_); }
  // The object itself, moved out, to add members without copying the rest.
  JsonObject take_object() && { return std::get<JsonObject>(std::move(data_)); }

  friend bool operator==(const JsonValue& a, const JsonValue& b) { return a.data_ == b.data_; }

 private:
  // Alternatives in the order of Kind.
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, JsonArray, JsonObject> data_;
};

struct JsonMember {
  std::string key;
  JsonValue value;

  friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

// Defined once JsonMember is complete.
inline std::size_t JsonObject::size() const { return members_.size(); }
inline bool JsonObject::empty() const { return members_.empty(); }

}  // namespace brevlo

/*
 * Checks the order and duplicate rules of JsonObject, and the number and equality rules of
 * JsonValue. The tests that depend on order read the members back through keys(), so a misplaced
 * key fails like a missing one.
 */
#include "json/json_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace brevlo {
namespace {

std::vector<std::string> keys(const JsonObject& object) {
  std::vector<std::string> out;
  for (const JsonMember& member : object.members()) out.push_back(member.key);
  return out;
}

TEST(JsonObject, SortsMembersByKeyBytes) {
  // Byte order: uppercase before lowercase, a proper prefix first, and bytes
  // above 0x7F after ASCII (unsigned comparison).
  JsonObject object({{"b", 1}, {"\xC3\xA9", 2}, {"a", 3}, {"B", 4}, {"ab", 5}, {"", 6}});
  EXPECT_EQ(keys(object), (std::vector<std::string>{"", "B", "a", "ab", "b", "\xC3\xA9"}));
}

// Five pairs leave two members: k goes 1, 2, 3 and ends at 3, and a goes from 0 to "x", changing
// its kind on the way.
TEST(JsonObject, KeepsTheLastOfRepeatedKeys) {
  JsonObject object({{"k", 1}, {"a", 0}, {"k", 2}, {"k", 3}, {"a", "x"}});
  ASSERT_EQ(object.size(), 2u);
  EXPECT_EQ(*object.find("k"), JsonValue(3));
  EXPECT_EQ(*object.find("a"), JsonValue("x"));
  EXPECT_EQ(object.find("missing"), nullptr);
}

// The second set of id replaces 2 with 5 instead of adding a fourth member, and the keys come out
// sorted although result was set first.
TEST(JsonObject, SetAddsInOrderOrReplaces) {
  JsonObject object;
  object.set("result", 1);
  object.set("id", 2);
  object.set("jsonrpc", "2.0");
  object.set("id", 5);
  EXPECT_EQ(keys(object), (std::vector<std::string>{"id", "jsonrpc", "result"}));
  EXPECT_EQ(*object.find("id"), JsonValue(5));
}

// A non-negative integer is Unsigned even when built from a signed type, so both sevens compare
// equal; -7 stays Signed.
TEST(JsonValue, IntegersHaveOneRepresentation) {
  EXPECT_EQ(JsonValue(std::int64_t{7}).kind(), JsonValue::Kind::Unsigned);
  EXPECT_EQ(JsonValue(std::int64_t{7}), JsonValue(std::uint64_t{7}));
  EXPECT_EQ(JsonValue(-7).kind(), JsonValue::Kind::Signed);
  EXPECT_EQ(JsonValue(std::numeric_limits<std::int64_t>::min()).as_signed(), std::numeric_limits<std::int64_t>::min());
  // Equality takes the kind into account, so the integer 7 and the double 7.0 differ.
  EXPECT_NE(JsonValue(7), JsonValue(7.0));
}

TEST(JsonValue, KindsAndEquality) {
  EXPECT_TRUE(JsonValue().is_null());
  EXPECT_EQ(JsonValue(nullptr).kind(), JsonValue::Kind::Null);
  EXPECT_EQ(JsonValue(false).kind(), JsonValue::Kind::Bool);
  EXPECT_EQ(JsonValue(0.5).kind(), JsonValue::Kind::Double);
  EXPECT_EQ(JsonValue("s").kind(), JsonValue::Kind::String);
  EXPECT_EQ(JsonValue(JsonArray{}).kind(), JsonValue::Kind::Array);
  EXPECT_EQ(JsonValue(JsonObject{}).kind(), JsonValue::Kind::Object);
  EXPECT_EQ(JsonValue(JsonArray{1, "a", JsonObject({{"x", nullptr}})}),
            JsonValue(JsonArray{1, "a", JsonObject({{"x", nullptr}})}));
  EXPECT_NE(JsonValue(JsonObject({{"x", 1}})), JsonValue(JsonObject({{"x", 2}})));
  EXPECT_NE(JsonValue("1"), JsonValue(1));
}

}  // namespace
}  // namespace brevlo

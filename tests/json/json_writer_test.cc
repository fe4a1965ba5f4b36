/*
 * Checks the text the JSON writer gives, first for doubles alone and then for whole values.
 * Doubles go through a table of exact texts and a round trip over random bit patterns.
 */
#include "json/json_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace brevlo {
namespace {

std::string double_text(double value) {
  std::string out;
  append_json_double(out, value);
  return out;
}

// In the table, plain decimals reach from 0.00001 to below 1e16 and keep ".0" when whole; beyond
// that an exponent without a plus sign is used. Infinity and NaN, which JSON cannot express,
// become null.
TEST(JsonWriter, DoublesInShortestForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {100.0, "100.0"},
      {0.5, "0.5"},
      {1e20, "1e20"},
      {1.5e-7, "1.5e-7"},
      {1.5, "1.5"},
      {-1.5, "-1.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {123456.789, "123456.789"},
      {0.1, "0.1"},
      {0.3, "0.3"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e16, "1e16"},
      {12345678901234567.0, "1.2345678901234568e16"},
      {18446744073709551616.0, "1.8446744073709552e19"},
      {0.001, "0.001"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {0.000001, "1e-6"},
      {1.2345e-6, "1.2345e-6"},
      {-2.5e100, "-2.5e100"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(double_text(c.value), c.text);
  }
}

TEST(JsonWriter, DoublesReadBackExactly) {
  // The fixed seed repeats the same 20000 patterns on every run, so a failure can be reproduced.
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double value;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    // An all-ones exponent, about one pattern in 2048, is infinity or NaN, which has no number to
    // read back.
    if (!std::isfinite(value)) continue;
    const std::string text = double_text(value);
    // Without a point or an exponent, a reader would take the number for an integer.
    ASSERT_TRUE(text.find('.') != std::string::npos || text.find('e') != std::string::npos) << text;
    double back = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(ec, std::errc()) << text;
    ASSERT_EQ(end, text.data() + text.size()) << text;
    // Comparing bytes also tells -0.0 from 0.0, which == treats as equal.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
  }
}

// Members come out in key order, not as given: z, a, line break key is written a, line break key,
// z. DEL and non-ASCII bytes pass unescaped.
TEST(JsonWriter, WritesCompactly) {
  const struct {
    JsonValue value;
    const char* text;
  } cases[] = {
      {JsonValue(), "null"},
      {true, "true"},
      {false, "false"},
      {0, "0"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {-5, "-5"},
      {"", "\"\""},
      {"a\"b\\c/d\x7f\xC3\xA9", "\"a\\\"b\\\\c/d\x7f\xC3\xA9\""},
      {"\b\f\n\r\t\x01\x1f", "\"\\b\\f\\n\\r\\t\\u0001\\u001f\""},
      {JsonArray{}, "[]"},
      {JsonObject{}, "{}"},
      {JsonArray{1, JsonArray{}, "x", nullptr, 2.5}, "[1,[],\"x\",null,2.5]"},
      {JsonObject({{"z", 1}, {"a", JsonObject({{"y", true}, {"b", JsonArray{}}})}, {"line\nkey", 0}}),
       "{\"a\":{\"b\":[],\"y\":true},\"line\\nkey\":0,\"z\":1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_json(c.value), c.text);
  }
}

}  // namespace
}  // namespace brevlo

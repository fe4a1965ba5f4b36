/*
 * Checks the wording used to describe a JSON value of the wrong type. Two tables pair an input
 * with its exact text, and a last test joins such a text with an expectation into the full
 * message.
 */
#include "json/json_type_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace brevlo {
namespace {

TEST(JsonTypeError, NamesTheFoundValue) {
  const struct {
    // The kind decides the word: 32000.0 keeps its ".0" and reads as floating point, not as the
    // integer 32000.
    JsonValue value;
    std::string found;
  } cases[] = {
      {JsonValue(), "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {5, "integer `5`"},
      {-5, "integer `-5`"},
      {std::uint64_t{18446744073709551615u}, "integer `18446744073709551615`"},
      {32000.0, "floating point `32000.0`"},
      {-0.0, "floating point `-0.0`"},
      {1e20, "floating point `1e20`"},
      {"8k", "string \"8k\""},
      {JsonArray{1}, "sequence"},
      {JsonObject({{"a", 1}}), "map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found);
    EXPECT_EQ(describe_found(c.value), c.found);
  }
}

TEST(JsonTypeError, EscapesStringsLikeDebugOutput) {
  const struct {
    // A std::string, not a C string, since the NUL case needs an explicit length; a plain literal
    // would end at its zero byte.
    std::string text;
    std::string found;
  } cases[] = {
      {"", "string \"\""},
      {"a\"b\\c", "string \"a\\\"b\\\\c\""},
      {"\t\n\r", "string \"\\t\\n\\r\""},
      {std::string("\0", 1), "string \"\\0\""},
      {"\x1b\x01\x7f", "string \"\\u{1b}\\u{1}\\u{7f}\""},
      {"\xC2\x85\xC2\x9F", "string \"\\u{85}\\u{9f}\""},        // C1 controls
      {"/ \xC2\xA0\xC3\xA9'", "string \"/ \xC2\xA0\xC3\xA9'\""},  // printable: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found);
    EXPECT_EQ(describe_found_string(c.text), c.found);
  }
}

TEST(JsonTypeError, FormsTheInvalidTypeText) {
  EXPECT_EQ(invalid_type_text("integer `5`", "path string"), "invalid type: integer `5`, expected path string");
}

}  // namespace
}  // namespace brevlo

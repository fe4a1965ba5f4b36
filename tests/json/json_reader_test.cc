/*
 * Feeds JSON texts to parse_json_value and to JsonReader's skip_value and compares each outcome as
 * one string: the value written back by to_json, ok for a skip, or the error message with its line
 * and column. Both ways refuse malformed text, but they differ in some messages, in the nesting
 * they allow and in what they let pass, so each has its own table. skip_value stops after one
 * value, so the table test calls end as well to cover the rest of the text.
 */
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json_writer.h"

namespace brevlo {
namespace {

struct Case {
  // A std::string and not a char pointer, so that a case can hold a zero byte, given with an
  // explicit length.
  std::string text;
  std::string expected;  // the value written back, or the error message
};

// The value written back compactly, or the error's message.
std::string outcome(const Result<JsonValue>& result) {
  return result ? to_json(*result) : result.error().message;
}

std::string outcome(const Status& status) { return status ? "ok" : status.error().message; }

// With 2 levels of brackets around 1 this gives [[1]]. An empty close leaves the text unclosed at
// its deepest level.
std::string nested(int levels, const std::string& open, const std::string& inner, const std::string& close) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  text += inner;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(JsonReader, ReadsValues) {
  // Integers stay exact from -9223372036854775808 to 18446744073709551615; one beyond either end
  // becomes a double, as does -0, which keeps its sign that way. A fraction or exponent makes a
  // double too, so 1E2 comes back as 100.0, and 1e-400 becomes 0.0. Escapes come back as UTF-8, a
  // surrogate pair as one character, while a zero character stays escaped. Of a key given twice
  // the last value stays, and keys come back in byte order, B before a.
  const Case cases[] = {
      {"null", "null"},
      {" true ", "true"},
      {"\t\r\nfalse\n", "false"},
      {"0", "0"},
      {"-5", "-5"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"-0", "-0.0"},
      {"-0.0", "-0.0"},
      {"0.5", "0.5"},
      {"1E2", "100.0"},
      {"1e+2", "100.0"},
      {"25e-1", "2.5"},
      {"1e-400", "0.0"},
      {"123456789012345678901234567890", "1.2345678901234568e29"},
      {"\"\"", "\"\""},
      {R"("\"\\\/\b\f\n\r\t")", R"("\"\\/\b\f\n\r\t")"},
      {R"("\u0041\u00e9\u20AC\u0000")", "\"A\xC3\xA9\xE2\x82\xAC\\u0000\""},
      {R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"[]", "[]"},
      {" [ 1 , { \"b\" : null , \"a\" : [ ] } ] ", "[1,{\"a\":[],\"b\":null}]"},
      {R"({"a":1,"a":2,"B":3})", R"({"B":3,"a":2})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome(parse_json_value(c.text)), c.expected);
  }
}

TEST(JsonReader, RefusesWithPositions) {
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"trUe", "expected ident at line 1 column 3"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1]x", "trailing characters at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[,1]", "expected value at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1}", "expected `,` or `]` at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"{1:1}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"ab\\", "EOF while parsing a string at line 1 column 4"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\U0041\"", "invalid escape at line 1 column 3"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
      {"\"\\uD800\\", "EOF while parsing a string at line 1 column 8"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800\\uD800\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {std::string("\"\0\"", 3), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"\"a\xC3\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},  // an encoded surrogate
      {"\xC3\xA9", "expected value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"-a", "invalid number at line 1 column 2"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1e400]", "number out of range at line 1 column 7"},
      {"NaN", "expected value at line 1 column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome(parse_json_value(c.text)), c.expected);
  }
}

// A line that ends inside a number: read as a value, it is a value the line
// ends before; skipped, an invalid number, as the same number followed by any
// other character is. Both are placed at the line's length. Each number is
// tried where a value starts, in an array and as a member's value.
TEST(JsonReader, NumberCutShort) {
  // Each breaks off where a digit must follow: after the sign, the point or the exponent.
  const char* const cut_short[] = {"-", "1.", "-1.", "10.", "1e", "1E", "1e+", "1e-", "-0e", "0.5e", "2.5E+", "-0."};
  const char* const contexts[] = {"", " ", "[", "[1,", "{\"a\":", "{\"a\":[{\"b\":"};
  for (const char* number : cut_short) {
    for (const char* context : contexts) {
      const std::string text = std::string(context) + number;
      SCOPED_TRACE(text);
      // No context or number holds a line break, so the column is the text's length: [1,1e has 5
      // bytes, and both messages say column 5.
      const std::string at_end = " at line 1 column " + std::to_string(text.size());
      EXPECT_EQ(outcome(parse_json_value(text)), "EOF while parsing a value" + at_end);
      JsonReader reader(text);
      EXPECT_EQ(outcome(reader.skip_value()), "invalid number" + at_end);
      // Followed by another character the number is refused as invalid either way.
      EXPECT_EQ(outcome(parse_json_value(text + "x")), "invalid number at line 1 column " + std::to_string(text.size() + 1));
    }
  }
}

TEST(JsonReader, LimitsNestingTo127Levels) {
  EXPECT_TRUE(parse_json_value(nested(127, "[", "", "]")).ok());
  EXPECT_TRUE(parse_json_value(nested(127, "{\"a\":", "1", "}")).ok());
  EXPECT_EQ(outcome(parse_json_value(nested(128, "[", "", "]"))), "recursion limit exceeded at line 1 column 128");
  // Arrays and objects share one count. The 64 brackets take columns 1 to 64, the openings of 63
  // objects at 5 bytes each end at 379, and the brace of the 64th is level 128 at column 380.
  EXPECT_EQ(outcome(parse_json_value(nested(64, "[", nested(64, "{\"k\":", "0", "}"), "]"))),
            "recursion limit exceeded at line 1 column 380");
  // Far deeper input is refused at the same place, without descending further.
  EXPECT_EQ(outcome(parse_json_value(nested(100000, "[", "", "]"))), "recursion limit exceeded at line 1 column 128");
  // Nothing here is closed, yet the error is the depth and not the early end, because the limit is
  // met at the 128th bracket.
  EXPECT_EQ(outcome(parse_json_value(std::string(100000, '['))), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonReader, SkipsValuesWithoutNestingLimit) {
  // Skipping words a trailing comma differently from parsing: before a closing bracket a value is
  // expected, and before a closing brace a string key. In the last case, 100000 openings of 5
  // bytes each give column 500000.
  const Case cases[] = {
      {"null", "ok"},
      {"[]", "ok"},
      {"{}", "ok"},
      {" [1, \"a\", {\"k\": [true, false, null]}, -2.5e3, {}] ", "ok"},
      {"1e400", "ok"},                  // well-formed, so skipped however large
      {"\"\\uDC00\\uD800\"", "ok"},     // JSON allows unpaired surrogate escapes
      {nested(100000, "[", "", "]"), "ok"},
      {nested(100000, "{\"a\":", "[]", "}"), "ok"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1,]", "expected value at line 1 column 4"},
      {"{\"a\":1,}", "key must be a string at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[}", "expected value at line 1 column 2"},
      {"{]", "key must be a string at line 1 column 2"},
      {"[\"a\tb\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[\"\\q\"]", "invalid escape at line 1 column 4"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[tru]", "expected ident at line 1 column 5"},
      {std::string(100000, '['), "EOF while parsing a list at line 1 column 100000"},
      {nested(100000, "{\"a\":", "", ""), "EOF while parsing a value at line 1 column 500000"},
  };
  for (const Case& c : cases) {
    // Some texts are hundreds of thousands of bytes long, so the trace shows only the start.
    SCOPED_TRACE(c.text.substr(0, 40));
    JsonReader reader(c.text);
    Status skipped = reader.skip_value();
    // end runs only after a good skip, so an error from skip_value is not overwritten.
    if (skipped) skipped = reader.end();
    EXPECT_EQ(outcome(skipped), c.expected);
  }
}

TEST(JsonReader, SkipStopsAfterOneValue) {
  JsonReader reader("[1, {\"a\": 2}] , 3");
  ASSERT_TRUE(reader.skip_value().ok());
  // The reader stands right after the array, and passing the space brings up the comma. What
  // follows the value is no error here, since end is not called.
  EXPECT_EQ(reader.skip_whitespace(), ',');
}

}  // namespace
}  // namespace brevlo

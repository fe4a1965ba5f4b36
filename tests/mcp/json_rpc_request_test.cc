/*
 * Checks how read_json_rpc_request turns one line of text into a request, or into an error that
 * names a line and column. The tests feed it literal lines and compare the flat string from
 * outcome(), which covers success and refusal alike, so a table row needs just a line and its
 * expected text. Accepted lines, refused lines and lines that stop inside a number each have a
 * table; the last tests pin the nesting limit. Running through them is the split between members
 * the request reads and members it skips, which are checked more loosely and report different
 * errors.
 */
#include "mcp/json_rpc_request.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json_writer.h"

namespace brevlo {
namespace {

struct Case {
  std::string line;
  std::string expected;  // "method|params|id" with "-" for absent, or the error
};

// A present value is written back by to_json, so expected texts follow the writer and not the
// input: `{"b":1,"a":[]}` comes back with its keys sorted, and `-0` as `-0.0`. A JSON string keeps
// its quotes, so the string "-" cannot be mistaken for an absent field.
std::string outcome(const Result<JsonRpcRequest>& result) {
  if (!result) return result.error().message;
  auto field = [](const std::optional<JsonValue>& value) { return value ? to_json(*value) : std::string("-"); };
  return result->method + "|" + field(result->params) + "|" + field(result->id);
}

// The brackets balance, so depth is the one thing a reader can object to: nested(2) is `[[]]`.
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonRpcRequest, ReadsBothForms) {
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","method":"get_map","params":{"budget":8000},"id":1})", R"(get_map|{"budget":8000}|1)"},
      {R"({"method":"get_map"})", "get_map|-|-"},
      {R"({"method":"m","params":null,"id":null})", "m|-|-"},
      {R"({"id":{"b":1,"a":[]},"method":"m","jsonrpc":"1.0"})", R"(m|-|{"a":[],"b":1})"},
      {R"({"method":"m","x":1,"x":{"deep":[1,2]},"jsonrpc":5})", "m|-|-"},
      {R"({"method":"m","x":1e400})", "m|-|-"},  // ignored values are only checked for form
      {R"( { "method" : "\u0067et" , "id" : -0 } )", "get|-|-0.0"},
      {R"({"\u006dethod":"m","id":"s"})", R"(m|-|"s")"},
      {R"(["get_map",{"path":"."},7])", R"(get_map|{"path":"."}|7)"},
      {R"(["get_map",null,null])", "get_map|-|-"},
      {R"( [ "m" , [ ] , 1.5 ] )", "m|[]|1.5"},
      {"{\"method\":\"m\",\"id\":1}\r\n\t ", "m|-|1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(outcome(read_json_rpc_request(c.line)), c.expected);
  }
}

TEST(JsonRpcRequest, RefusesWithPositions) {
  // The column depends on the kind of fault. A wrong scalar is reported at its last byte, a wrong
  // array or object at the byte before it opens: in `{"method":5}` that is column 11, the 5, but
  // in `{"method":[1]}` column 10, the colon. A missing field is reported at the closing brace.
  // The same `[1,]` is a "trailing comma" inside `id`, which is read, and "expected value" inside
  // `x`, which is skipped.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected struct JsonRpcRequest at line 1 column 1"},
      {" -5.0 ", "invalid type: floating point `-5.0`, expected struct JsonRpcRequest at line 1 column 5"},
      {"null", "invalid type: null, expected struct JsonRpcRequest at line 1 column 4"},
      {"true", "invalid type: boolean `true`, expected struct JsonRpcRequest at line 1 column 4"},
      {R"("a\"\t")", R"(invalid type: string "a\"\t", expected struct JsonRpcRequest at line 1 column 7)"},
      {"nope", "expected ident at line 1 column 2"},
      {"x", "expected value at line 1 column 1"},
      {"{}", "missing field `method` at line 1 column 2"},
      {R"({"id":1} )", "missing field `method` at line 1 column 8"},
      {R"({"id":1,"id":2})", "duplicate field `id` at line 1 column 12"},
      {R"({"id":1,"id"})", "duplicate field `id` at line 1 column 13"},
      {R"({"method":"a","method":"b"})", "duplicate field `method` at line 1 column 22"},
      {R"({"method":"a","params":null,"params":1})", "duplicate field `params` at line 1 column 36"},
      {R"({"method":5})", "invalid type: integer `5`, expected a string at line 1 column 11"},
      {R"({"method":null})", "invalid type: null, expected a string at line 1 column 14"},
      {R"({"method":[1]})", "invalid type: sequence, expected a string at line 1 column 10"},
      {R"({"method":{"a":1}})", "invalid type: map, expected a string at line 1 column 10"},
      {R"({"method":"m","id":1} x)", "trailing characters at line 1 column 23"},
      {R"({"method":"m",})", "trailing comma at line 1 column 15"},
      {R"({"method":"m")", "EOF while parsing an object at line 1 column 13"},
      {R"({"method":"m" "id":1})", "expected `,` or `}` at line 1 column 15"},
      {R"({"method":"m","x":[1,]})", "expected value at line 1 column 22"},
      {R"({"method":"m","id":[1,]})", "trailing comma at line 1 column 23"},
      {R"({"method":"m","id":1e400})", "number out of range at line 1 column 24"},
      {"[]", "invalid length 0, expected struct JsonRpcRequest with 3 elements at line 1 column 2"},
      {R"(["get_map",null])", "invalid length 2, expected struct JsonRpcRequest with 3 elements at line 1 column 16"},
      {R"(["get_map",null,1,2])", "trailing characters at line 1 column 19"},
      {R"(["get_map",null,1,])", "trailing comma at line 1 column 19"},
      {R"(["get_map",null,1,)", "trailing characters at line 1 column 18"},
      {R"(["get_map",null,1)", "EOF while parsing a list at line 1 column 17"},
      {R"([5,null,1])", "invalid type: integer `5`, expected a string at line 1 column 2"},
      {R"(["m",null,1] ])", "trailing characters at line 1 column 14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(outcome(read_json_rpc_request(c.line)), c.expected);
  }
}

// A line that ends inside a number: where the number is read as a value
// (the line itself, an element, `id`, `method`, `params` or inside them) the
// line ends before a value; only as the value of a member the request does
// not read is it an invalid number.
TEST(JsonRpcRequest, NumberCutShortAtTheLineEnd) {
  // The column appended in each row is the length of the whole line, leading blanks included:
  // `{"id":-` has 7 bytes, and the same text after two blanks gives 9.
  const std::string eof = "EOF while parsing a value at line 1 column ";
  const std::string invalid = "invalid number at line 1 column ";
  struct Case {
    std::string line;
    std::string expected;
  } cases[] = {
      {"-", eof + "1"},
      {"1.", eof + "2"},
      {"1e", eof + "2"},
      {"1e+", eof + "3"},
      {"1.5E-", eof + "5"},
      {"-0.", eof + "3"},
      {"   1e+", eof + "6"},
      {"[-", eof + "2"},
      {R"(["get_map",null,1.)", eof + "18"},
      {R"(["get_map",[1e)", eof + "14"},
      {R"({"id":-)", eof + "7"},
      {R"({"id":1.5E-)", eof + "11"},
      {R"({"method":-0.)", eof + "13"},
      {R"({"params":1e+)", eof + "13"},
      {R"({"method":"m","params":[1.)", eof + "26"},
      {R"({"jsonrpc":"2.0","id":1,"method":"get_map","params":{"path":1.)", eof + "62"},
      {R"(  {"id":-)", eof + "9"},
      {R"({"x":-)", invalid + "6"},
      {R"({"jsonrpc":"2.0","extra":[1e)", invalid + "28"},
      {R"({"method":"m","x":{"y":[0,-0.)", invalid + "29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(outcome(read_json_rpc_request(c.line)), c.expected);
  }
}

TEST(JsonRpcRequest, CountsTheRequestAsTheFirstLevel) {
  // The request is level 1, so params may open 126 more levels.
  EXPECT_TRUE(read_json_rpc_request(R"({"method":"m","params":)" + nested(126) + "}").ok());
  // The text before the brackets is 23 bytes long and the request holds level 1, so the 127th
  // bracket opens level 128, at column 23 + 127 = 150.
  EXPECT_EQ(outcome(read_json_rpc_request(R"({"method":"m","params":)" + nested(127) + "}")),
            "recursion limit exceeded at line 1 column 150");
  // The array form counts the same way: 10 bytes come first, so the refusal falls at column 10 +
  // 127 = 137, long before the 100000 levels are read.
  EXPECT_EQ(outcome(read_json_rpc_request(R"(["m",null,)" + nested(100000) + "]")),
            "recursion limit exceeded at line 1 column 137");
}

TEST(JsonRpcRequest, SkipsDeepIgnoredMembers) {
  // The nesting limit does not apply to a skipped member, and the members after it are still read.
  EXPECT_EQ(outcome(read_json_rpc_request(R"({"x":)" + nested(100000) + R"(,"method":"m","id":2})")), "m|-|2");
  // The brackets are left open, so the `}` stands where an element should start: 18 bytes before
  // them, 100000 brackets, then column 100019.
  EXPECT_EQ(outcome(read_json_rpc_request(R"({"method":"m","x":)" + std::string(100000, '[') + "}")),
            "expected value at line 1 column 100019");
}

}  // namespace
}  // namespace brevlo

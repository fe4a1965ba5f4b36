/*
 * Checks the text of single JSON-RPC responses in process, with no server loop or child process
 * around them. The response builders are first called directly. Then tables pair one request line
 * with the exact answer expected, or with kNone where nothing may be sent, and each pair goes
 * through respond. Small helpers assemble the expected errors, while the expected get_map answers
 * are computed from a tree on disk by calling the indexer directly. Comparison is of whole
 * strings, so member order, number spelling and escaping all count.
 */
#include "mcp/server.h"

#include <gtest/gtest.h>

#include <string>

#include "context_map/context_map_json.h"
#include "json/json_string.h"
#include "indexer/build_context_map.h"
#include "support/temp_tree.h"
#include "mcp/request_lines.h"

namespace brevlo {
namespace {

using testing::TempTree;

using testing::Case;
using testing::kNone;
using testing::respond;

// `text` lands inside a JSON string that is already quoted, so any quote in it must come escaped:
// the case for the line "get_map" passes \"get_map\" with its backslashes. The id is null even
// when the line held one, as in the duplicate `id` case.
std::string parse_error(const std::string& text) {
  return R"({"error":{"code":-32700,"message":"invalid JSON: )" + text + R"("},"id":null,"jsonrpc":"2.0"})";
}

// Both `id` and `message` are pasted as finished JSON. A string therefore brings its own quotes: 1
// stays a number, "\"x\"" is the string x. Unlike parse_error, no quotes are added around the
// message.
std::string error_with_id(const std::string& id, int code, const std::string& message) {
  return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":)" + message + R"(},"id":)" + id +
         R"(,"jsonrpc":"2.0"})";
}

// Adds the quotes that error_with_id expects, but escapes nothing: a method a"b, newline, c must
// be given as a\"b\nc with the backslashes spelled out. `id` is the form the server writes, which
// can differ from the form sent.
std::string unknown(const std::string& id, const std::string& method) {
  return error_with_id(id, -32601, "\"unknown method: " + method + "\"");
}

TEST(ResponseLines, AreBuiltWithMembersInKeyOrder) {
  // An absent id is written as null, the form used when no id could be read from the line.
  EXPECT_EQ(error_response(std::nullopt, -32700, "bad"),
            R"({"error":{"code":-32700,"message":"bad"},"id":null,"jsonrpc":"2.0"})");
  // The message goes in raw and must come out escaped: the real line break becomes a backslash and
  // an n, which keeps the response on one line.
  EXPECT_EQ(error_response(JsonValue("x"), -32000, "line\nbreak \"q\""),
            R"({"error":{"code":-32000,"message":"line\nbreak \"q\""},"id":"x","jsonrpc":"2.0"})");
  // The map travels as a string that holds JSON, not as a nested object, so its own quotes are
  // escaped.
  EXPECT_EQ(success_response(JsonValue(7), JsonObject({{"map", "{\"root\":\"/\"}"}})),
            R"({"id":7,"jsonrpc":"2.0","result":{"map":"{\"root\":\"/\"}"}})");
}

TEST(RequestLines, AreAnsweredOrNot) {
  // Columns count from 1 and point to where parsing stopped: in the duplicate `id` case the second
  // "id" key ends at column 31. The whole line is parsed before the params are looked at, so the
  // budget of 0 followed by a stray {} is a parse error, not a budget fault. Ids are written back
  // normalized: object keys sorted, 1E2 as 100.0, an integer too large for 64 bits as a float. A
  // null id counts as no id, and then even a faulty get_map stays unanswered.
  const Case cases[] = {
      // Lines that are not requests are answered with a null id.
      {"", parse_error("EOF while parsing a value at line 1 column 0")},
      {"   \t", parse_error("EOF while parsing a value at line 1 column 4")},
      {"{", parse_error("EOF while parsing an object at line 1 column 1")},
      {R"({"id":1})", parse_error("missing field `method` at line 1 column 8")},
      {R"({"method":"get_map","id":1,"id":2})", parse_error("duplicate field `id` at line 1 column 31")},
      {R"({"method":"get_map","params":{"budget":0},"id":1} {})",
       parse_error("trailing characters at line 1 column 51")},
      {R"(["get_map",null])",
       parse_error("invalid length 2, expected struct JsonRpcRequest with 3 elements at line 1 column 16")},
      {R"(["nope",null,1,2])", parse_error("trailing characters at line 1 column 16")},
      {R"(["nope",null,1,])", parse_error("trailing comma at line 1 column 16")},
      {R"({"method":7,"id":1})", parse_error("invalid type: integer `7`, expected a string at line 1 column 11")},
      {"[1]", parse_error("invalid type: integer `1`, expected a string at line 1 column 2")},
      {R"("get_map")", parse_error(R"(invalid type: string \"get_map\", expected struct JsonRpcRequest at line 1 column 9)")},
      // Unknown methods: answered when there is an id, in whatever form it came.
      {R"({"method":"GET_MAP","id":1})", unknown("1", "GET_MAP")},
      {R"({"method":"nope","id":"abc"})", unknown("\"abc\"", "nope")},
      {R"({"method":"nope","id":-3})", unknown("-3", "nope")},
      {R"({"method":"nope","id":true})", unknown("true", "nope")},
      {R"({"method":"nope","id":[1,"a",null]})", unknown("[1,\"a\",null]", "nope")},
      {R"({"method":"nope","id":{"b":1,"a":{"d":2,"c":3}}})", unknown(R"({"a":{"c":3,"d":2},"b":1})", "nope")},
      {R"({"method":"nope","id":1.5})", unknown("1.5", "nope")},
      {R"({"method":"nope","id":1e20})", unknown("1e20", "nope")},
      {R"({"method":"nope","id":100.0})", unknown("100.0", "nope")},
      {R"({"method":"nope","id":1E2})", unknown("100.0", "nope")},
      {R"({"method":"nope","id":-0})", unknown("-0.0", "nope")},
      {R"({"method":"nope","id":12345678901234567890123})", unknown("1.2345678901234568e22", "nope")},
      {R"({"method":"nope","id":"\u00e9\/\t"})", unknown("\"\xC3\xA9/\\t\"", "nope")},
      {R"({"method":"a\"b\nc","id":1})", unknown("1", "a\\\"b\\nc")},
      {R"({"jsonrpc":"1.0","method":"nope","id":1})", unknown("1", "nope")},
      {R"({"method":"nope","id":1,"x":1,"x":2})", unknown("1", "nope")},
      {R"(["nope",{"path":5},9])", unknown("9", "nope")},
      // Notifications are never answered.
      {R"({"method":"nope"})", kNone},
      {R"({"method":"nope","id":null})", kNone},
      {R"(["nope",null,null])", kNone},
      {R"({"method":"get_map","params":{"budget":0}})", kNone},
      {R"({"method":"get_map","params":{"path":"/no/such/dir"},"id":null})", kNone},
      // get_map faults.
      {R"({"method":"get_map","params":{"budget":0},"id":1})",
       error_with_id("1", -32602, "\"budget must be greater than zero\"")},
      {R"({"method":"get_map","params":{"budget":""},"id":2})",
       error_with_id("2", -32602, "\"budget cannot be empty\"")},
      {R"({"method":"get_map","params":{"budget":32000.0},"id":3})",
       error_with_id("3", -32602, "\"invalid params: data did not match any variant of untagged enum BudgetParam\"")},
      {R"({"method":"get_map","params":{"budget":-5},"id":4})",
       error_with_id("4", -32602, "\"invalid params: data did not match any variant of untagged enum BudgetParam\"")},
      {R"({"method":"get_map","params":{"budget":true},"id":5})",
       error_with_id("5", -32602, "\"invalid params: data did not match any variant of untagged enum BudgetParam\"")},
      {R"({"method":"get_map","params":{"budget":null},"id":6})",
       error_with_id("6", -32602, "\"invalid params: data did not match any variant of untagged enum BudgetParam\"")},
      {R"({"method":"get_map","params":{"path":5},"id":7})",
       error_with_id("7", -32602, "\"invalid params: invalid type: integer `5`, expected path string\"")},
      {R"({"method":"get_map","params":[".",1,2],"id":8})",
       error_with_id("8", -32602, "\"invalid params: invalid length 3, expected fewer elements in array\"")},
      {R"({"method":"get_map","params":"src","id":9})",
       error_with_id("9", -32602, R"("invalid params: invalid type: string \"src\", expected struct GetMapParams")")},
      {R"({"method":"get_map","params":{"path":"/no/such/dir"},"id":10})",
       error_with_id("10", -32000, "\"failed to resolve root path: /no/such/dir\"")},
      {R"(["get_map",{"path":"no\"such"},"x"])",
       error_with_id("\"x\"", -32000, R"("failed to resolve root path: no\"such")")},
  };
  for (const Case& c : cases) {
    // All cases fail at the same source line, so the trace names the request that failed.
    SCOPED_TRACE(c.line);
    EXPECT_EQ(respond(c.line), c.response);
  }
}

TEST(RequestLines, GetMapAnswersWithTheMapText) {
  TempTree tree;
  tree.write("a.py", "def f():\n    pass\n\nclass \"Q\":\n    pass\n");
  tree.write("b/c.ts", "export function g(x: string) { return \"\\\\\"; }\n");
  // Pasted unescaped into the request lines below, which works as long as the path holds no quote
  // or backslash.
  const std::string root = tree.root();

  // Builds the expected answer from the indexer's own result, so the test covers parameter reading
  // and wrapping, not what the map should contain. `id` is JSON text, such as 1 or [2]. The
  // closing braces end `result` and the response.
  auto map_result = [&](const std::string& id, std::uint64_t budget) {
    Result<FittedMap> fitted = build_context_map(root, budget);
    EXPECT_TRUE(fitted.ok());
    std::string expected = R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"map":)";
    append_json_string(expected, *serialize_context_map(fitted->map));
    return expected + "}}";
  };
  const std::string at_8000 = map_result("1", 8000);
  // Guards against two empty maps agreeing with each other. The quotes are searched for in escaped
  // form because the map is JSON inside a JSON string.
  ASSERT_NE(at_8000.find(R"(\"name\":\"g\")"), std::string::npos) << at_8000;

  // The first four spell the same call: budget as a number, as "8k", given twice, and params as an
  // array. Of two budgets the last one counts, as a 0 that stood would be refused, whereas a
  // repeated top-level `id` is an error. Leaving the budget out means 32000, and a budget as small
  // as 5 still gets a map rather than a fault.
  const Case cases[] = {
      {R"({"method":"get_map","params":{"path":")" + root + R"(","budget":8000},"id":1})", at_8000},
      {R"({"jsonrpc":"2.0","id":1,"method":"get_map","params":{"budget":"8k","path":")" + root + R"("}})", at_8000},
      {R"({"method":"get_map","params":{"path":")" + root + R"(","budget":0,"budget":"8000"},"id":1})", at_8000},
      {R"(["get_map",[")" + root + R"(",8000],1])", at_8000},
      // A carriage return left over in a line is JSON whitespace.
      {R"({"method":"get_map","params":{"path":")" + root + R"("},"id":1})" + "\r", map_result("1", 32000)},
      {R"({"method":"get_map","params":{"path":")" + root + R"(","budget":5},"id":[2]})", map_result("[2]", 5)},
      {R"({"method":"get_map","params":[")" + root + R"("],"id":3})", map_result("3", 32000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(respond(c.line), c.response);
  }
}

}  // namespace
}  // namespace brevlo

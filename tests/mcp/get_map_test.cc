/*
 * Drives the get_map handler directly with parsed JSON params and compares its result or error as
 * one string. The expected maps come from the same builder and serializer that the map command
 * uses, run on a small source tree written for each test, so what is checked here is how params
 * are read, defaulted and refused rather than the map's own content. Params may be an object, an
 * array or absent, and the budget is settled before the path is resolved.
 */
#include "mcp/get_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>

#include "context_map/context_map_json.h"
#include "indexer/build_context_map.h"
#include "support/temp_tree.h"
#include "json/json_reader.h"

namespace brevlo {
namespace {

using testing::TempTree;

// The map text that `map --json` prints for `root` under `budget` tokens.
std::string expected_map(const std::string& root, std::uint64_t budget) {
  Result<FittedMap> fitted = build_context_map(root, budget);
  EXPECT_TRUE(fitted.ok());
  Result<std::string> text = serialize_context_map(fitted->map);
  EXPECT_TRUE(text.ok());
  return *text;
}

std::optional<JsonValue> params_from(const std::string& json) {
  // Empty text means that the request had no params member, which is a different input from "{}"
  // or "null".
  if (json.empty()) return std::nullopt;
  Result<JsonValue> value = parse_json_value(json);
  EXPECT_TRUE(value.ok()) << json;
  return *value;
}

// "map:<text>" or "<code> <message>".
std::string outcome(const std::optional<JsonValue>& params) {
  // A new session for each call, so no case can depend on the one before it.
  ServerSession session;
  std::variant<JsonValue, JsonRpcError> result = handle_get_map(session, MethodCall{params});
  if (auto* error = std::get_if<JsonRpcError>(&result)) return std::to_string(error->code) + " " + error->message;
  const JsonValue& value = std::get<JsonValue>(result);
  EXPECT_EQ(value.kind(), JsonValue::Kind::Object);
  // The result must hold the map and nothing else.
  EXPECT_EQ(value.as_object().size(), 1u);
  const JsonValue* map = value.as_object().find("map");
  // Returned as text, so that a wrong shape shows up as a mismatch in the caller's comparison.
  if (map == nullptr || map->kind() != JsonValue::Kind::String) return "no map string";
  return "map:" + map->as_string();
}

class GetMap : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so a test gets its own tree and cannot see
  // changes made by another.
  void SetUp() override {
    tree_.write("src/app.ts", "export class App {\n  run(): void {}\n}\nexport function main(argv: string[]) {}\n");
    tree_.write("tool.py", "class Tool:\n    def use(self):\n        pass\n");
    tree_.write("lib.rs", "pub struct Lib;\nfn helper() {}\n");
    tree_.write("notes.txt", "not source\n");
  }

  // Adds the quotes without escaping, so the root must not contain a quote, a backslash or a
  // control character.
  std::string quoted_root() const { return "\"" + tree_.root() + "\""; }

  TempTree tree_;
};

TEST_F(GetMap, ReturnsTheMapTextForPathAndBudget) {
  const std::string full = "map:" + expected_map(tree_.root(), 8000);
  const std::string tight = "map:" + expected_map(tree_.root(), 30);
  ASSERT_NE(full.find("\"name\":\"App\""), std::string::npos) << full;
  // If both budgets gave the same map, the cases below could not tell whether the budget was
  // honoured.
  ASSERT_NE(full, tight);
  const struct {
    // The budget may be a number or a string. In a string, surrounding spaces and a leading plus
    // are accepted, and k in either case multiplies by 1000, so "8k" is 8000 and not 8192. In an
    // array the path comes first, then the budget.
    std::string params;
    std::string expected;
  } cases[] = {
      {"{\"path\":" + quoted_root() + ",\"budget\":8000}", full},
      {"{\"path\":" + quoted_root() + ",\"budget\":\"8000\"}", full},
      {"{\"path\":" + quoted_root() + ",\"budget\":\"8k\"}", full},
      {"{\"path\":" + quoted_root() + ",\"budget\":\" +8K \"}", full},
      {"{\"budget\":8000,\"path\":" + quoted_root() + ",\"other\":[1,{}]}", full},
      {"[" + quoted_root() + ",8000]", full},
      {"[" + quoted_root() + ",30]", tight},
      {"{\"path\":" + quoted_root() + ",\"budget\":30}", tight},
      {"{\"path\":" + quoted_root() + "}", "map:" + expected_map(tree_.root(), 32000)},
      {"[" + quoted_root() + "]", "map:" + expected_map(tree_.root(), 32000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(outcome(params_from(c.params)), c.expected);
  }
}

TEST_F(GetMap, DefaultsToTheWorkingDirectoryAnd32000Tokens) {
  // The working directory belongs to the whole process, so it is saved here and restored below;
  // otherwise later tests would run inside a tree that has been left behind.
  char saved[PATH_MAX];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(tree_.root().c_str()), 0);
  // Must follow the chdir, because "." is resolved when the map is built.
  const std::string expected = "map:" + expected_map(".", 32000);
  for (const char* params : {"", "{}", "[]", "{\"unknown\":1}", "{\"path\":\".\"}", "[\".\",32000]"}) {
    SCOPED_TRACE(params);
    EXPECT_EQ(outcome(params_from(params)), expected);
  }
  // Restored before the last check. The loop uses EXPECT, so a failed case does not skip this.
  ASSERT_EQ(::chdir(saved), 0);
  // The map names the resolved directory, not the "." it was asked for.
  EXPECT_NE(expected.find("\"root\":\"" + tree_.root() + "\""), std::string::npos) << expected;
}

// Code -32602 marks params that were refused, -32000 a map that could not be built. Faults surface
// in stages: first the types, then the budget's value, and the path on disk last, which is why a
// missing directory with budget 0 reports the budget.
TEST_F(GetMap, RefusesParamsAndReportsFailures) {
  const std::string missing = tree_.path("does-not-exist");
  const struct {
    // An explicit null is refused, although a missing member takes its default, and 32000.0 is
    // refused for being a float despite its whole value. The k suffix is checked for overflow:
    // 18446744073709552 times 1000 is 385 more than the largest 64-bit unsigned value.
    std::string params;
    // The zero byte in the last case is appended as a one-character string, because a literal
    // would end at it.
    std::string expected;
  } cases[] = {
      {"{\"budget\":0}", "-32602 budget must be greater than zero"},
      {"{\"budget\":\"0k\"}", "-32602 budget must be greater than zero"},
      {"{\"budget\":\"\"}", "-32602 budget cannot be empty"},
      {"{\"budget\":\"lots\"}", "-32602 invalid budget value: lots"},
      {"{\"budget\":\"18446744073709552k\"}", "-32602 budget is too large: 18446744073709552k"},
      {"{\"budget\":32000.0}", "-32602 invalid params: data did not match any variant of untagged enum BudgetParam"},
      {"{\"budget\":-5}", "-32602 invalid params: data did not match any variant of untagged enum BudgetParam"},
      {"{\"budget\":true}", "-32602 invalid params: data did not match any variant of untagged enum BudgetParam"},
      {"{\"budget\":null}", "-32602 invalid params: data did not match any variant of untagged enum BudgetParam"},
      {"{\"budget\":[8000]}", "-32602 invalid params: data did not match any variant of untagged enum BudgetParam"},
      {"{\"budget\":{}}", "-32602 invalid params: data did not match any variant of untagged enum BudgetParam"},
      {"{\"path\":5}", "-32602 invalid params: invalid type: integer `5`, expected path string"},
      {"{\"path\":null}", "-32602 invalid params: invalid type: null, expected path string"},
      {"{\"path\":[\".\"]}", "-32602 invalid params: invalid type: sequence, expected path string"},
      {"{\"path\":1.5e300}", "-32602 invalid params: invalid type: floating point `1.5e300`, expected path string"},
      // Members in key order: the budget's fault is the one reported.
      {"{\"path\":5,\"budget\":true}",
       "-32602 invalid params: data did not match any variant of untagged enum BudgetParam"},
      // Elements in position order, and both before the length.
      {"[5,true]", "-32602 invalid params: invalid type: integer `5`, expected path string"},
      {"[\".\",true,1]", "-32602 invalid params: data did not match any variant of untagged enum BudgetParam"},
      {"[\".\",8000,null]", "-32602 invalid params: invalid length 3, expected fewer elements in array"},
      {"\"src\"", "-32602 invalid params: invalid type: string \"src\", expected struct GetMapParams"},
      {"5", "-32602 invalid params: invalid type: integer `5`, expected struct GetMapParams"},
      {"true", "-32602 invalid params: invalid type: boolean `true`, expected struct GetMapParams"},
      // The path's fault is found only after the budget is accepted.
      {"{\"path\":\"" + missing + "\"}", "-32000 failed to resolve root path: " + missing},
      {"{\"path\":\"no/such/dir\",\"budget\":\"1k\"}", "-32000 failed to resolve root path: no/such/dir"},
      {"{\"path\":\"no/such/dir\",\"budget\":0}", "-32602 budget must be greater than zero"},
      {"{\"path\":\"" + tree_.root() + "\\u0000/x\"}",
       "-32000 failed to resolve root path: " + tree_.root() + std::string(1, '\0') + "/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    // Both sides are std::string, so the comparison goes past a zero byte to the "/x" behind it.
    EXPECT_EQ(outcome(params_from(c.params)), c.expected);
  }
}

}  // namespace
}  // namespace brevlo

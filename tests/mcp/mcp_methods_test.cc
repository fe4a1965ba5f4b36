// The standard MCP methods, at the level of request lines and responses.
#include "mcp/mcp_methods.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "context_map/context_map_json.h"
#include "context_map/context_map_outline.h"
#include "json/json_string.h"
#include "indexer/build_context_map.h"
#include "support/git_repository.h"
#include "support/source_tree.h"
#include "support/temp_tree.h"
#include "mcp/request_lines.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "mcp/navigation.h"
#include "mcp/progress_notifications.h"
#include "mcp/server.h"
#include "mcp/tools.h"
#include "ranking/focus.h"

namespace brevlo {
namespace {

using testing::TempTree;

using testing::Case;
using testing::kNone;
using testing::respond;

// The id is pasted in as JSON text, so a string id must bring its own quotes, as in `"\"i\""`.
// Members stand in sorted order because the answers are compared byte for byte.
std::string initialized(const std::string& id, const std::string& version) {
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":")" + version +
         R"(","serverInfo":{"name":"brevlo","version":")" BREVLO_VERSION R"("}}})";
}

// A tools/call answer of a revision with structured results: a map comes
// as text and as structured content, the same JSON; an error as text alone.
std::string tool_text(const std::string& id, const std::string& text, bool is_error) {
  // The text is escaped as a JSON string and keeps its exact bytes, while the structured copy
  // further down is parsed and written again by to_json.
  std::string response = R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"content":[{"text":)";
  append_json_string(response, text);
  response += R"(,"type":"text"}],"isError":)" + std::string(is_error ? "true" : "false");
  // An error's text is a plain message and not JSON, so parsing it here would fail the test.
  if (!is_error) {
    Result<JsonValue> map = parse_json_value(text);
    // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and cannot stand in a
    // function that returns a string. The check on the next line then keeps a failed parse from
    // being dereferenced.
    EXPECT_TRUE(map.ok()) << text;
    if (map) response += std::string(R"(,"structuredContent":)") + to_json(*map);
  }
  return response + "}}";
}

// A tools/call answer of the map as the tool writes it by default: the
// outline as text, the same entries as JSON in the structured content.
std::string outline_text(const std::string& id, const ContextMap& map) {
  // The two halves have different forms here, so tool_text, which expects its text to be JSON,
  // cannot build this answer. Both halves come from the one map passed in, which must therefore
  // have been fitted for the outline, as the budget is.
  std::string response = R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"content":[{"text":)";
  append_json_string(response, write_outline(map));
  return response + R"(,"type":"text"}],"isError":false,"structuredContent":)" +
         to_json(*parse_json_value(*serialize_context_map(map))) + "}}";
}

// The budget the get_map tool's table gives a call without one.
std::uint64_t tool_default_budget() {
  // Read from the tool's own argument table, so a changed default needs no second edit in the
  // expected answers.
  for (const ToolArgument& argument : tool_named("get_map")->arguments.arguments) {
    if (argument.name == "budget") return argument.default_value->as_unsigned();
  }
  // Reached when the table has no such argument. The 0 lets the caller go on to a comparison, with
  // the failure already recorded.
  ADD_FAILURE() << "get_map has no budget";
  return 0;
}

// A revision the server knows is echoed back; a revision that is unknown, of the wrong type or
// missing is not an error but gets 2025-11-25. The revision 2026-07-28 has no handshake and is
// covered by StatelessRevision. A row that expects kNone must get no answer: a line without an id
// is a notification, even when its method is `initialize`.
TEST(McpMethods, InitializeAgreesOnARevision) {
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"c","version":"1"}}})",
       initialized("0", "2024-11-05")},
      {R"({"id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})", initialized("1", "2025-03-26")},
      {R"({"id":2,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})", initialized("2", "2025-06-18")},
      {R"({"id":3,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})", initialized("3", "2025-11-25")},
      // Unknown or missing revisions get the newest.
      {R"({"id":4,"method":"initialize","params":{"protocolVersion":"2099-01-01"}})", initialized("4", "2025-11-25")},
      {R"({"id":5,"method":"initialize","params":{"protocolVersion":20241105}})", initialized("5", "2025-11-25")},
      {R"({"id":6,"method":"initialize"})", initialized("6", "2025-11-25")},
      {R"({"id":"i","method":"initialize","params":["2024-11-05"]})", initialized("\"i\"", "2025-11-25")},
      {R"({"method":"initialize","params":{"protocolVersion":"2025-06-18"}})", kNone},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", kNone},
      {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(respond(c.line), c.response);
  }
  // The expected answers above embed the same macro, so they would match even if it were empty;
  // this line is what rules that out.
  EXPECT_STRNE(BREVLO_VERSION, "");
}

// Checks the tool list member by member where the wording of a description may change, and by
// exact JSON where clients depend on the schema. Calls to find() return null for a missing member,
// so the members most likely to be absent are asserted before they are dereferenced.
TEST(McpMethods, PingAndToolsList) {
  EXPECT_EQ(respond(R"({"jsonrpc":"2.0","id":9,"method":"ping"})"), R"({"id":9,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(respond(R"({"id":9,"method":"ping","params":{"_meta":{}}})"), R"({"id":9,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(respond(R"({"method":"ping"})"), kNone);

  // Kept as raw text, since the end of the test compares later answers with it byte for byte under
  // the same id "t".
  const std::string listed = respond(R"({"jsonrpc":"2.0","id":"t","method":"tools/list","params":{}})");
  Result<JsonValue> response = parse_json_value(listed);
  ASSERT_TRUE(response.ok()) << listed;
  const JsonValue* result = response->as_object().find("result");
  ASSERT_NE(result, nullptr) << listed;
  const JsonArray& tools = result->as_object().find("tools")->as_array();
  // Joined in list order with a blank after each name, which pins the order as well as the set.
  // The assertion has to stop the test on a mismatch, because the code below takes tools[0] to be
  // get_map.
  std::string names;
  for (const JsonValue& listed_tool : tools) names += listed_tool.as_object().find("name")->as_string() + " ";
  ASSERT_EQ(names, "get_map find_symbol read_symbol find_uses file_outline related_files ");
  // The tools beside get_map: what they need, a budget of their own default,
  // read-only hints, structured results.
  for (std::size_t i = 1; i < tools.size(); ++i) {
    const JsonObject& other = tools[i].as_object();
    SCOPED_TRACE(other.find("name")->as_string());
    const JsonObject& input = other.find("inputSchema")->as_object();
    ASSERT_NE(input.find("required"), nullptr);
    // One required argument per tool: the rest, `root` and `budget` among them, can be left out.
    EXPECT_EQ(input.find("required")->as_array().size(), 1u);
    EXPECT_EQ(*input.find("properties")->as_object().find("budget")->as_object().find("default"),
              JsonValue(kNavigationBudget));
    EXPECT_EQ(to_json(*input.find("properties")->as_object().find("root")->as_object().find("default")), R"(".")");
    // The title appears twice in a listed tool, in the annotations and as its own member, and the
    // two must agree. Building the expected text from the member checks that without fixing the
    // wording.
    EXPECT_EQ(to_json(*other.find("annotations")),
              std::string(R"({"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":)") +
                  to_json(*other.find("title")) + "}");
    EXPECT_EQ(*other.find("outputSchema")->as_object().find("type"), JsonValue("object"));
  }
  const JsonObject& tool = tools[0].as_object();
  EXPECT_EQ(*tool.find("name"), JsonValue("get_map"));
  EXPECT_EQ(tool.find("description")->kind(), JsonValue::Kind::String);
  const JsonObject& schema = tool.find("inputSchema")->as_object();
  EXPECT_EQ(*schema.find("type"), JsonValue("object"));
  const JsonObject& properties = schema.find("properties")->as_object();
  EXPECT_EQ(to_json(*properties.find("path")->as_object().find("type")), R"("string")");
  // Without a path, a call maps the client's project, which no default can say.
  EXPECT_EQ(properties.find("path")->as_object().find("default"), nullptr);
  // The string form is what lets a call write "8k" for 8000, as ToolsCallRunsGetMap does. The
  // integer form starts at 1, in line with the refusal of a zero budget.
  EXPECT_EQ(to_json(*properties.find("budget")->as_object().find("anyOf")),
            R"([{"minimum":1,"type":"integer"},{"type":"string"}])");
  // Compared with the argument table, so the schema a client sees and the default used for a call
  // cannot drift apart.
  EXPECT_EQ(*properties.find("budget")->as_object().find("default"), JsonValue(tool_default_budget()));
  EXPECT_EQ(to_json(*properties.find("ranking")->as_object().find("enum")), R"(["declarations","references"])");
  EXPECT_EQ(to_json(*properties.find("format")->as_object().find("enum")), R"(["json","outline"])");
  EXPECT_EQ(properties.find("ranking")->as_object().find("description")->kind(), JsonValue::Kind::String);
  // What 2025-06-18 and later show of a tool: a title, hints, the output schema.
  EXPECT_EQ(tool.find("title")->kind(), JsonValue::Kind::String);
  EXPECT_EQ(to_json(*tool.find("annotations")),
            std::string(R"({"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":)") +
                to_json(*tool.find("title")) + "}");
  EXPECT_EQ(*tool.find("outputSchema")->as_object().find("type"), JsonValue("object"));
  // "all" is a choice beside the array and not one of its items, and the array needs at least one
  // item. ToolsCallLanguagesArgument checks that calls are held to the same rule: `["all"]` and
  // `[]` are refused there.
  EXPECT_EQ(to_json(*properties.find("languages")->as_object().find("anyOf")),
            R"([{"items":{"enum":["typescript","javascript","python","rust","go","java","c","cpp","csharp","ruby",)"
            R"("php"],"type":"string"},"minItems":1,"type":"array"},{"enum":["all"],"type":"string"}])");
  // Both take a list or one bare string. ToolsCallFocusAndMentions shows that the bare string is a
  // single path for `focus` and is split into words for `mentions`.
  for (const char* texts : {"focus", "mentions"}) {
    SCOPED_TRACE(texts);
    ASSERT_NE(properties.find(texts), nullptr);
    EXPECT_EQ(to_json(*properties.find(texts)->as_object().find("anyOf")),
              R"([{"items":{"type":"string"},"type":"array"},{"type":"string"}])");
    EXPECT_EQ(properties.find(texts)->as_object().find("description")->kind(), JsonValue::Kind::String);
  }
  // The same list whatever the params (a cursor, say).
  EXPECT_EQ(respond(R"({"id":"t","method":"tools/list","params":{"cursor":"x"}})"), listed);
  // Leaving out the params gives the same bytes as an empty object or a cursor.
  EXPECT_EQ(respond(R"({"id":"t","method":"tools/list"})"), listed);
}

// The tool reads the repository's history unless the server's setting says
// off; the plain method only when it says on.
ServerOptions history_set(bool on) {
  // The other options stay unset, so a difference in the answers comes from history alone. An
  // explicit true is a third state beside false and unset, and the test below needs to tell them
  // apart.
  ServerOptions options;
  options.history = on;
  return options;
}

// Expected maps are built directly with build_context_map, once with history and once without, and
// then compared with what the tool answers under each server setting.
TEST(McpMethods, TheToolReadsHistoryByDefaultThePlainMethodWhenAsked) {
  // The project needs a real repository with commits, so the test is skipped, not failed, on a
  // machine without git.
  if (!testing::GitRepository::git_installed()) GTEST_SKIP() << "git is not installed";
  TempTree tree;
  testing::GitRepository repository(tree, "r");
  testing::make_partner_project(tree, repository);
  const std::string root = tree.path("r");
  // Has to ask for the same things as the call below: budget 130, the focus file and the
  // references ranking. The focus is what makes history matter to this map.
  auto map_text = [&](bool history) {
    RankingRequest request{.ranking = Ranking::References, .history = history};
    request.focus.paths = {"src/focus.py"};
    Result<FittedMap> fitted =
        build_context_map(root, 130, request, {}, LanguageSelection::first_languages(), MapFormat::Outline);
    EXPECT_TRUE(fitted.ok());
    return fitted.ok() ? fitted->map : ContextMap{};
  };
  const ContextMap with = map_text(true);
  const ContextMap without = map_text(false);
  // If history changed nothing in this project, the comparisons below would pass whatever the
  // server did with its setting.
  ASSERT_NE(with, without);
  const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" +
                           root + R"(","budget":130,"focus":["src/focus.py"]}}})";
  // The unset setting and an explicit true give the same map for the tool; only an explicit false
  // drops the history.
  EXPECT_EQ(respond(call), outline_text("1", with));
  EXPECT_EQ(respond(call, history_set(true)), outline_text("1", with));
  EXPECT_EQ(respond(call, history_set(false)), outline_text("1", without));

  // The plain method has no focus: history on or off, its map is the same.
  const std::string plain = R"({"id":2,"method":"get_map","params":{"path":")" + root + R"(","budget":130}})";
  // Both answers carry id 2 and the same budget, so the comparison covers the whole line and not
  // just the map.
  EXPECT_EQ(respond(plain, history_set(true)), respond(plain));
}

// Covers the two ways a call can fail. What get_map itself refuses is a normal result with
// `isError` true; a call that names no known tool is a JSON-RPC error with code -32602.
TEST(McpMethods, ToolsCallRunsGetMap) {
  TempTree tree;
  tree.write("src/app.ts", "export class App {\n  run(): void {}\n}\n");
  tree.write("tool.py", "def use():\n    pass\n");
  const std::string root = tree.root();
  // This path is not created, so resolving it as a root must fail.
  const std::string missing = tree.path("gone");
  // The tool ranks by references and writes the outline when the server's
  // settings are unset.
  auto map_text = [&](const std::string& id, std::uint64_t budget) {
    Result<FittedMap> fitted = build_context_map(root, budget, RankingRequest{.ranking = Ranking::References}, {},
                                                 LanguageSelection::first_languages(), MapFormat::Outline);
    EXPECT_TRUE(fitted.ok());
    return outline_text(id, fitted.ok() ? fitted->map : ContextMap{});
  };
  // Makes sure the expected answer really holds a declaration; two empty maps would compare equal
  // as well.
  ASSERT_NE(map_text("1", 8000).find("class App"), std::string::npos);

  // Rows 1 and 2 give the same budget as a number and as "8k" and must produce the same map. Row 4
  // leaves the budget out and must match the default from the tool's table. The last row has a
  // fault but no id, so it gets no answer.
  const Case cases[] = {
      {R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + R"(","budget":8000}}})",
       map_text("1", 8000)},
      {R"({"id":2,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + R"(","budget":"8k"}}})",
       map_text("2", 8000)},
      {R"({"id":3,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + R"(","budget":10}}})",
       map_text("3", 10)},
      {R"({"id":4,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + R"("}}})",
       map_text("4", tool_default_budget())},
      // Refusals come back as tool errors with get_map's message, for the model to see.
      {R"({"id":5,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + missing + R"("}}})",
       tool_text("5", "failed to resolve root path: " + missing, true)},
      {R"({"id":6,"method":"tools/call","params":{"name":"get_map","arguments":{"budget":0}}})",
       tool_text("6", "budget must be greater than zero", true)},
      {R"({"id":7,"method":"tools/call","params":{"name":"get_map","arguments":{"path":5}}})",
       tool_text("7", "invalid params: invalid type: integer `5`, expected path string", true)},
      {R"({"id":8,"method":"tools/call","params":{"name":"get_map","arguments":"x"}})",
       tool_text("8", "invalid params: invalid type: string \"x\", expected struct GetMapParams", true)},
      // Faults of the call itself.
      {R"({"id":9,"method":"tools/call","params":{"name":"get_mapx","arguments":{}}})",
       R"({"error":{"code":-32602,"message":"unknown tool: get_mapx"},"id":9,"jsonrpc":"2.0"})"},
      {R"({"id":10,"method":"tools/call","params":{"arguments":{}}})",
       R"({"error":{"code":-32602,"message":"invalid params: tools/call needs the tool's name as a string"},"id":10,"jsonrpc":"2.0"})"},
      {R"({"id":11,"method":"tools/call"})",
       R"({"error":{"code":-32602,"message":"invalid params: tools/call needs the tool's name as a string"},"id":11,"jsonrpc":"2.0"})"},
      {R"({"method":"tools/call","params":{"name":"get_mapx"}})", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(respond(c.line), c.response);
  }
}

// Progress is sent when the call carries a token under `_meta`, and the answer itself must not
// change because of it. The tree has four files, one of them no source, so that the walked and the
// indexed counts differ.
TEST(McpMethods, ToolsCallReportsProgressForAToken) {
  TempTree tree;
  tree.write("a.ts", "export class A {}\n");
  tree.write("b.py", "def b():\n    pass\n");
  tree.write("c.rs", "fn c() {}\n");
  tree.write("notes.txt", "not a source\n");
  const std::string root = tree.root();
  // Declared before the session because the session's `send` callback holds a reference to it and
  // fills it while a request is being handled.
  std::vector<std::string> sent;
  // Every file reported: the pace is the notifier's own, tested beside it.
  ServerSession session({}, {.send = [&](std::string_view line) { sent.emplace_back(line); },
                             .progress_interval = std::chrono::milliseconds(0)});
  // Closes the arguments but leaves the params and the request open. The uses below add either
  // `}}` or a comma, a `_meta` member and then `}}`.
  const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + "\"}";
  // The answer without a token is the reference for the rows below. It is also checked to be a
  // success, since a row equal to a failed call would prove little.
  const std::optional<std::string> plain = handle_request_line(session, call + "}}");
  ASSERT_TRUE(plain.has_value());
  ASSERT_NE(plain->find(R"("isError":false,"structuredContent")"), std::string::npos) << *plain;
  EXPECT_EQ(sent, std::vector<std::string>{});

  // The walk finds the four files of the root; three of them are indexed.
  auto notifications = [](const std::string& token) {
    // The token is given as JSON text and parsed, so a string token and a number token must each
    // come back with the type they were sent with.
    Result<JsonValue> parsed = parse_json_value(token);
    // The first notification has no total, because the number of files to index is not known until
    // the walk ends. After it the total is 4 walked + 3 indexed = 7, and the progress runs 5, 6,
    // 7.
    std::vector<std::string> lines{progress_notification(*parsed, 4, std::nullopt, "Walked 4 files")};
    for (std::uint64_t files = 1; files <= 3; ++files) {
      lines.push_back(progress_notification(*parsed, 4 + files, 7, "Indexed " + std::to_string(files) + "/3 files"));
    }
    return lines;
  };
  // One `_meta` member and the notifications it must cause, in order. A string or an integer is a
  // token; 1.5 is not, and it is passed over without an error.
  struct Row {
    std::string meta;
    std::vector<std::string> sent;
  } rows[] = {
      {R"("_meta":{"progressToken":"call-1"})", notifications(R"("call-1")")},
      {R"("_meta":{"progressToken":42})", notifications("42")},
      {R"("_meta":{"progressToken":1.5})", {}},
      {R"("_meta":{"other":"x"})", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meta);
    // The session is shared by the rows, so whatever the last row sent has to be dropped first.
    sent.clear();
    // The answer is the one without a token, after every notification.
    EXPECT_EQ(handle_request_line(session, call + "," + row.meta + "}}"), plain);
    EXPECT_EQ(sent, row.sent);
  }

  // The plain method sends nothing new, whatever its params hold.
  sent.clear();
  // The same session would send progress for the tool, so silence here comes from the method and
  // not from a missing callback.
  EXPECT_TRUE(handle_request_line(
      session, R"({"id":2,"method":"get_map","params":{"path":")" + root + R"(","_meta":{"progressToken":"t"}}})"));
  EXPECT_TRUE(sent.empty());
}

// The tool's `ranking` argument overrides the server's setting, and both
// default to references for the tool; get_map's own params know no ranking
// and keep declarations when the setting is unset.
TEST(McpMethods, ToolsCallRankingArgument) {
  TempTree tree;
  // The shared helper builds a tree on which the two rankings choose differently under a budget of
  // 60.
  testing::write_generated_beside_used_module(tree, 2);
  const std::string root = tree.root();
  auto map_text = [&](Ranking ranking) {
    Result<FittedMap> fitted = build_context_map(root, 60, RankingRequest{.ranking = ranking});
    EXPECT_TRUE(fitted.ok());
    return *serialize_context_map(fitted->map);
  };
  const std::string by_declarations = map_text(Ranking::Declarations);
  const std::string by_references = map_text(Ranking::References);
  // With equal maps a row could not show which ranking was used.
  ASSERT_NE(by_declarations, by_references);

  // The remaining options are left unset, so these two servers differ from a default one in the
  // ranking alone.
  const ServerOptions references{.index = {}, .ranking = Ranking::References};
  const ServerOptions declarations{.index = {}, .ranking = Ranking::Declarations};
  // In JSON, as the plain method answers.
  const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root +
                           R"(","budget":60,"format":"json")";
  // One message for a wrong word, wrong case, an empty string and a wrong type, so a model that
  // reads it learns the two accepted values.
  const std::string refused = R"(invalid ranking: expected "declarations" or "references")";
  // `arguments` continues the unfinished call text: `}}}` closes the arguments, the params and the
  // request, and a row with a ranking starts with a comma before it.
  struct RankingCase {
    std::string arguments;  // what follows the budget
    ServerOptions options;
    std::string response;
  } cases[] = {
      {R"(}}})", {}, tool_text("1", by_references, false)},
      {R"(}}})", references, tool_text("1", by_references, false)},
      {R"(}}})", declarations, tool_text("1", by_declarations, false)},
      {R"(,"ranking":"declarations"}}})", {}, tool_text("1", by_declarations, false)},
      {R"(,"ranking":"references"}}})", {}, tool_text("1", by_references, false)},
      {R"(,"ranking":"declarations"}}})", references, tool_text("1", by_declarations, false)},
      {R"(,"ranking":null}}})", references, tool_text("1", by_references, false)},
      {R"(,"ranking":"References"}}})", {}, tool_text("1", refused, true)},
      {R"(,"ranking":""}}})", references, tool_text("1", refused, true)},
      {R"(,"ranking":["references"]}}})", {}, tool_text("1", refused, true)},
  };
  // The argument wins over the server's setting, and the setting wins over the tool's default. A
  // null argument counts as left out, but an empty string does not: it is refused even where the
  // server has a valid setting to fall back on.
  for (const RankingCase& c : cases) {
    SCOPED_TRACE(call + c.arguments + " on a server ranking by " +
                 std::string(c.options.ranking ? ranking_name(*c.options.ranking) : "default"));
    EXPECT_EQ(respond(call + c.arguments, c.options), c.response);
  }

  // The params ask for references and the expected map is the one by declarations: the plain
  // method ignores the member instead of refusing it.
  std::string plain = R"({"id":2,"method":"get_map","params":{"path":")" + root + R"(","budget":60,"ranking":"references"}})";
  std::string expected = R"({"id":2,"jsonrpc":"2.0","result":{"map":)";
  // The plain method returns the map as one JSON string inside the result, so the map's own JSON
  // is escaped here.
  append_json_string(expected, by_declarations);
  EXPECT_EQ(respond(plain), expected + "}}");
}

// The tool's text is the map in the `format` argument's form, else the
// server's BREVLO_FORMAT's; the budget counts that text, and the structured
// content is the same entries as JSON either way. The plain method writes the
// server's format, JSON when it has none.
TEST(McpMethods, ToolsCallFormatArgument) {
  TempTree tree;
  // Eight small files with one function each, so that the budget of 100 cuts the map and the two
  // formats can be told apart by how many files survive.
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i);
    tree.write(std::string("m").append(n).append(".py"),
               std::string("def handler_").append(n).append("(request, response):\n    pass\n"));
  }
  const std::string root = tree.root();
  // The format goes into the fitting and not just into the writing, since the budget is spent on
  // the text in that format.
  auto fitted = [&](MapFormat format) {
    Result<FittedMap> map = build_context_map(root, 100, RankingRequest{.ranking = Ranking::References}, {},
                                              LanguageSelection::first_languages(), format);
    EXPECT_TRUE(map.ok());
    // The explicit move is needed to avoid a copy: the implicit move of a returned local does not
    // reach into a conditional expression.
    return map.ok() ? std::move(map->map) : ContextMap{};
  };
  const ContextMap json_map = fitted(MapFormat::Json);
  const ContextMap outline_map = fitted(MapFormat::Outline);
  // The outline takes less room per file, so more files fit. If both formats kept the same files,
  // the rows could not show that the budget was counted in the chosen format.
  ASSERT_GT(outline_map.files.size(), json_map.files.size());
  const std::string json = *serialize_context_map(json_map);
  const std::string outline = write_outline(outline_map);
  // Holds the outline for a budget of 100 to at most 400 bytes of text.
  ASSERT_LE(outline.size(), 400u);
  const std::string outline_answer = outline_text("1", outline_map);

  // Three servers take part: these two and the default one, which the rows write as `{}`.
  const ServerOptions outline_server{.index = {}, .format = MapFormat::Outline};
  const ServerOptions json_server{.index = {}, .format = MapFormat::Json};
  const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root +
                           R"(","budget":100)";
  const std::string refused = R"(invalid format: expected "json" or "outline")";
  // The precedence is the same as for the ranking: argument, then server setting, then the tool's
  // outline. Null falls through to the server, while "Outline" and an array are refused, since the
  // name is compared exactly and must be a string.
  struct FormatCase {
    std::string arguments;  // what follows the budget
    ServerOptions options;
    std::string response;
  } cases[] = {
      {R"(}}})", {}, outline_answer},
      {R"(}}})", outline_server, outline_answer},
      {R"(}}})", json_server, tool_text("1", json, false)},
      {R"(,"format":"outline"}}})", {}, outline_answer},
      {R"(,"format":"outline"}}})", json_server, outline_answer},
      {R"(,"format":"json"}}})", outline_server, tool_text("1", json, false)},
      {R"(,"format":null}}})", outline_server, outline_answer},
      {R"(,"format":"Outline"}}})", {}, tool_text("1", refused, true)},
      {R"(,"format":["json"]}}})", {}, tool_text("1", refused, true)},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.arguments + (c.options.format ? " on a server set to a format" : ""));
    EXPECT_EQ(respond(call + c.arguments, c.options), c.response);
  }

  // The plain method follows the server's format too, but keeps its own ranking, so the expected
  // map is fitted again with a default ranking request and not taken from `outline_map`.
  const std::string plain = R"({"id":2,"method":"get_map","params":{"path":")" + root + R"(","budget":100}})";
  Result<FittedMap> declarations = build_context_map(root, 100, {}, {}, LanguageSelection::first_languages(),
                                                     MapFormat::Outline);
  ASSERT_TRUE(declarations.ok());
  std::string expected = R"({"id":2,"jsonrpc":"2.0","result":{"map":)";
  append_json_string(expected, write_outline(declarations->map));
  EXPECT_EQ(respond(plain, outline_server), expected + "}}");
}

// Revision 2026-07-28 with no handshake: every request names its revision and
// capabilities, and every result says what it is and who answers.
TEST(McpMethods, StatelessRevision) {
  TempTree tree;
  tree.write("a.py", "def alpha():\n    pass\n");
  const std::string root = tree.root();
  // Fitted as JSON with the default ranking. It serves the plain row as it is and the tool row as
  // an outline, which works because the single small file fits whole either way.
  Result<FittedMap> fitted = build_context_map(root, 8000);
  ASSERT_TRUE(fitted.ok());
  const std::string map = *serialize_context_map(fitted->map);

  // A member without surrounding braces, so a row can place it alone in the params or after other
  // members. It carries both things this revision demands of a request.
  const std::string meta =
      R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}})";
  const std::string served_by = R"("_meta":{"io.modelcontextprotocol/serverInfo":{"name":"brevlo","version":")" BREVLO_VERSION R"("}})";
  // Newest first. It appears in the answer to `server/discover` and in the data of the unsupported
  // version error, where the client can pick another one.
  const std::string supported = R"(["2026-07-28","2025-11-25","2025-06-18","2025-03-26","2024-11-05"])";
  // The tools as 2026-07-28 lists them: what 2025-11-25 lists, written again.
  Result<JsonValue> older_list = parse_json_value(respond(R"({"id":1,"method":"tools/list"})"));
  ASSERT_TRUE(older_list.ok());
  // Written again by to_json, so the expected bytes have the writer's form. The request had no
  // `_meta` and was therefore served as an older revision.
  const std::string tools = to_json(*older_list->as_object().find("result")->as_object().find("tools"));
  // The whole tree fits: the tool's outline holds what the plain method's JSON holds.
  std::string called = outline_text("4", fitted->map);
  // The members must stay sorted for the byte comparison: `_meta` goes before `content`, and
  // `resultType` between `isError` and `structuredContent`. The search for `"content"` includes
  // the quotes, so it does not stop inside `"structuredContent"`.
  called.insert(called.find(R"("content")"), served_by + ",");
  called.insert(called.find(R"("structuredContent")"), R"("resultType":"complete",)");

  // Naming the revision in `_meta` is what selects these rules. The version is checked before the
  // method, so the unknown method `nope` with version 2099-01-01 gets -32022 and not -32601.
  // `ping` and `initialize` are unknown methods under this revision. `server/discover` is refused
  // without a `_meta` version, and a request that names the revision but not the client's
  // capabilities is refused as well.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":"d","method":"server/discover","params":{)" + meta + "}}",
       R"({"id":"d","jsonrpc":"2.0","result":{)" + served_by +
           R"(,"cacheScope":"public","capabilities":{"tools":{}},"resultType":"complete","supportedVersions":)" +
           supported + R"(,"ttlMs":3600000}})"},
      {R"({"id":2,"method":"tools/list","params":{)" + meta + "}}",
       R"({"id":2,"jsonrpc":"2.0","result":{)" + served_by + R"(,"cacheScope":"public","resultType":"complete","tools":)" +
           tools + R"(,"ttlMs":3600000}})"},
      {R"({"id":4,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root +
           R"(","budget":8000},)" + meta + "}}",
       called},
      {R"({"id":5,"method":"tools/call","params":{"name":"get_map","arguments":{"budget":0},)" + meta + "}}",
       R"({"id":5,"jsonrpc":"2.0","result":{)" + served_by +
           R"(,"content":[{"text":"budget must be greater than zero","type":"text"}],"isError":true,"resultType":"complete"}})"},
      // The revision's errors: the version first, then the method.
      {R"({"id":6,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2099-01-01"}}})",
       R"({"error":{"code":-32022,"data":{"requested":"2099-01-01","supported":)" + supported +
           R"(},"message":"Unsupported protocol version"},"id":6,"jsonrpc":"2.0"})"},
      {R"({"id":7,"method":"nope","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2099-01-01"}}})",
       R"({"error":{"code":-32022,"data":{"requested":"2099-01-01","supported":)" + supported +
           R"(},"message":"Unsupported protocol version"},"id":7,"jsonrpc":"2.0"})"},
      {R"({"id":8,"method":"server/discover"})",
       R"({"error":{"code":-32602,"message":"invalid params: `_meta` lacks `io.modelcontextprotocol/protocolVersion`"},"id":8,"jsonrpc":"2.0"})"},
      {R"({"id":9,"method":"tools/call","params":{"name":"get_map","_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})",
       R"({"error":{"code":-32602,"message":"invalid params: `_meta` lacks `io.modelcontextprotocol/clientCapabilities`"},"id":9,"jsonrpc":"2.0"})"},
      {R"({"id":10,"method":"ping","params":{)" + meta + "}}",
       R"({"error":{"code":-32601,"message":"unknown method: ping"},"id":10,"jsonrpc":"2.0"})"},
      {R"({"id":11,"method":"initialize","params":{"protocolVersion":"2026-07-28",)" + meta + "}}",
       R"({"error":{"code":-32601,"message":"unknown method: initialize"},"id":11,"jsonrpc":"2.0"})"},
      {R"({"id":12,"method":"tools/call","params":{"name":"x",)" + meta + "}}",
       R"({"error":{"code":-32602,"message":"unknown tool: x"},"id":12,"jsonrpc":"2.0"})"},
      // Notifications hear nothing, refused or not.
      {R"({"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2099-01-01"}}})", kNone},
      {R"({"method":"server/discover","params":{)" + meta + "}}", kNone},
      // The plain method answers as it always has.
      {R"({"id":13,"method":"get_map","params":{"path":")" + root + R"(","budget":8000,)" + meta + "}}",
       [&] {
         // The plain answer carries no `_meta`, no `resultType` and no structured content, even
         // though the request names the new revision.
         std::string plain = R"({"id":13,"jsonrpc":"2.0","result":{"map":)";
         append_json_string(plain, map);
         return plain + "}}";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(respond(c.line), c.response);
  }
}

// What `initialize` agrees on shapes what the session's later requests get:
// annotations from 2025-03-26, a title, output schema and structured content
// from 2025-06-18. A request naming a revision in `_meta` gets that one.
TEST(McpMethods, TheAgreedRevisionShapesToolsAndResults) {
  TempTree tree;
  tree.write("a.py", "def alpha():\n    pass\n");
  // Ends after the arguments, with the params and the request still open, so that `_meta` can be
  // added behind it.
  const std::string call =
      R"({"id":3,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + tree.root() + R"("})";
  // The last two fields list member names joined by blanks, in the sorted order in which answers
  // are written.
  struct Row {
    const char* agreed;
    const char* named;  // in `_meta` of the later requests, or null
    const char* tool_members;
    const char* result_members;
  };
  // The last two rows set the named revision against the agreed one in both directions: an older
  // name takes members away and a newer one adds them.
  const Row rows[] = {
      {"2024-11-05", nullptr, "description inputSchema name", "content isError"},
      {"2025-03-26", nullptr, "annotations description inputSchema name", "content isError"},
      {"2025-06-18", nullptr, "annotations description inputSchema name outputSchema title",
       "content isError structuredContent"},
      {"2025-11-25", nullptr, "annotations description inputSchema name outputSchema title",
       "content isError structuredContent"},
      {"2025-11-25", "2024-11-05", "description inputSchema name", "content isError"},
      {"2024-11-05", "2025-06-18", "annotations description inputSchema name outputSchema title",
       "content isError structuredContent"},
  };
  // Compares names without values, so the rows stay independent of descriptions, titles and the
  // map itself.
  auto members = [](const JsonValue& object) {
    std::string names;
    for (const JsonMember& member : object.as_object().members()) names += std::string(names.empty() ? "" : " ") + member.key;
    return names;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.agreed) + " named " + (row.named ? row.named : "none"));
    // A new session per row, because the agreed revision is kept in the session and would carry
    // over to the next row.
    ServerSession session;
    ASSERT_TRUE(handle_request_line(session, std::string(R"({"id":1,"method":"initialize","params":{"protocolVersion":")") +
                                                 row.agreed + R"("}})"));
    // Starts with a comma so that it can follow the arguments in `call`; empty when the row names
    // no revision.
    const std::string meta =
        row.named ? std::string(R"(,"_meta":{"io.modelcontextprotocol/protocolVersion":")") + row.named + R"("})" : "";
    // Here `_meta` is the first member of the params, so its leading comma is cut off. The check
    // for an empty text matters: substr(1) on an empty string throws std::out_of_range.
    Result<JsonValue> listed =
        parse_json_value(*handle_request_line(session, R"({"id":2,"method":"tools/list","params":{)" + meta.substr(meta.empty() ? 0 : 1) + "}}"));
    ASSERT_TRUE(listed.ok());
    const JsonValue& result = *listed->as_object().find("result");
    // The list result of these revisions holds the tools alone; members such as `ttlMs` and
    // `resultType` belong to 2026-07-28.
    EXPECT_EQ(members(result), "tools");
    EXPECT_EQ(members(result.as_object().find("tools")->as_array()[0]), row.tool_members);
    Result<JsonValue> called = parse_json_value(*handle_request_line(session, call + meta + "}}"));
    ASSERT_TRUE(called.ok());
    EXPECT_EQ(members(*called->as_object().find("result")), row.result_members);
    // Sent without `_meta`, after the requests that may have named another revision: the session
    // still serves the agreed one, with `ping` and its empty result.
    EXPECT_EQ(*handle_request_line(session, R"({"id":4,"method":"ping"})"), R"({"id":4,"jsonrpc":"2.0","result":{}})");
  }
}

// A call without a budget keeps its whole answer under 75,000 bytes, what the
// strictest hosts take, even on a tree of long signatures made of the
// characters that escaping doubles; a budget asked for is kept.
TEST(McpMethods, DefaultToolBudgetKeepsTheAnswerUnderWhatHostsTake) {
  TempTree tree;
  // 60 files with 10 functions each make 600 signatures. Each signature holds 60 pairs of `\"` and
  // 60 pairs of `\\`, which is 240 characters that a JSON string writes as two, so 480 after one
  // escaping.
  for (int file = 0; file < 60; ++file) {
    std::string text;
    for (int k = 0; k < 10; ++k) {
      text += std::string("export function q") + std::to_string(file) + "_" + std::to_string(k) + "(a = \"";
      for (int i = 0; i < 60; ++i) text += "\\\"";
      text += "\", b = '";
      for (int i = 0; i < 60; ++i) text += "\\\\";
      text += "') {}\n";
    }
    tree.write(std::string("q") + std::to_string(file) + ".ts", text);
  }
  // Stops inside the arguments, so that each use can add a format, a budget or nothing before the
  // closing braces.
  const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" +
                           tree.root() + R"(")";
  const std::string answer = respond(call + "}}}");
  // The whole response line is measured, with the envelope and the structured content, not just
  // the text that the budget counts.
  EXPECT_LT(answer.size(), 75000u);
  // The limit is met with a map that still fills most of what it may.
  EXPECT_GT(answer.size(), 55000u);
  // The default has to hold for the JSON text too, where the map's own escapes are escaped once
  // more inside the answer.
  const std::string as_json = respond(call + R"(,"format":"json"}}})");
  EXPECT_LT(as_json.size(), 75000u);
  EXPECT_GT(as_json.size(), 50000u);
  // An explicit budget is not cut back to the size limit. With the default answer above 55000
  // bytes, this one must pass 165000.
  const std::string asked = respond(call + R"(,"budget":64000}}})");
  EXPECT_GT(asked.size(), 3 * answer.size());
  // The tool ranks by references and writes the outline unless told otherwise.
  Result<FittedMap> whole = build_context_map(tree.root(), 64000, RankingRequest{.ranking = Ranking::References}, {},
                                              LanguageSelection::first_languages(), MapFormat::Outline);
  // Stops the test before `whole` is dereferenced in the comparison below.
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(asked, outline_text("1", whole->map));
}

// The tool reads every language unless the server's setting or its
// `languages` argument says otherwise; the plain method reads the first
// languages unless the server's setting says otherwise.
TEST(McpMethods, ToolsCallLanguagesArgument) {
  TempTree tree;
  // One file for a language among the first ones and two for languages outside them, so that each
  // selection leaves a different map.
  tree.write("a.py", "def f():\n    pass\n");
  tree.write("cmd/main.go", "package main\n\nfunc Run() {}\n");
  tree.write("include/list.h", "struct list { struct list *next; };\n");
  const std::string root = tree.root();
  // The tool ranks by references unless told otherwise; the plain method by
  // declarations.
  auto map_text = [&](const char* languages, Ranking ranking = Ranking::References) {
    Result<FittedMap> fitted =
        build_context_map(root, 32000, RankingRequest{.ranking = ranking}, {}, *parse_language_selection(languages));
    EXPECT_TRUE(fitted.ok());
    return *serialize_context_map(fitted->map);
  };
  const std::string every = map_text("all");
  const std::string first = map_text("typescript,javascript,python,rust");
  const std::string go = map_text("go");
  const std::string go_and_c = map_text("go,c");
  // These four checks show that the maps really differ in what they hold. The names are searched
  // with their quotes, as the JSON writes them, so that a short name like `f` does not match
  // inside other words.
  ASSERT_NE(every.find("\"Run\""), std::string::npos);
  ASSERT_NE(every.find("\"list\""), std::string::npos);
  ASSERT_EQ(first.find("\"Run\""), std::string::npos);
  ASSERT_EQ(go.find("\"f\""), std::string::npos);

  // A server set to a single language outside the first ones, so that its answers differ from the
  // defaults of both the tool and the plain method.
  const ServerOptions go_server{.index = {}, .languages = LanguageSelection::named("go")};
  // In JSON, as the plain method answers.
  const std::string call =
      R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + R"(","format":"json")";
  const std::string refused =
      R"(invalid languages: expected "all" or an array of "typescript", "javascript", "python", "rust", "go", )"
      R"("java", "c", "cpp", "csharp", "ruby" or "php")";
  // The order and repetition of names do not matter: `["c","go","go"]` gives the map for "go,c".
  // Null falls back to the server's setting. One bad item refuses the whole array, and "all" is
  // taken as a bare string but not inside an array. In the last row both arguments are wrong, and
  // the languages are the ones reported.
  struct LanguagesCase {
    std::string arguments;  // what follows the path
    ServerOptions options;
    std::string response;
  } cases[] = {
      {R"(}}})", {}, tool_text("1", every, false)},
      {R"(}}})", go_server, tool_text("1", go, false)},
      {R"(,"languages":"all"}}})", go_server, tool_text("1", every, false)},
      {R"(,"languages":["go"]}}})", {}, tool_text("1", go, false)},
      {R"(,"languages":["c","go","go"]}}})", {}, tool_text("1", go_and_c, false)},
      {R"(,"languages":["typescript","javascript","python","rust"]}}})", go_server, tool_text("1", first, false)},
      {R"(,"languages":null}}})", go_server, tool_text("1", go, false)},
      {R"(,"languages":[]}}})", {}, tool_text("1", refused, true)},
      {R"(,"languages":"go"}}})", {}, tool_text("1", refused, true)},
      {R"(,"languages":["Go"]}}})", {}, tool_text("1", refused, true)},
      {R"(,"languages":["go",1]}}})", {}, tool_text("1", refused, true)},
      {R"(,"languages":["all"]}}})", {}, tool_text("1", refused, true)},
      {R"(,"languages":{"go":true}}}})", {}, tool_text("1", refused, true)},
      {R"(,"languages":7,"ranking":"none"}}})", {}, tool_text("1", refused, true)},
  };
  for (const LanguagesCase& c : cases) {
    SCOPED_TRACE(call + c.arguments);
    EXPECT_EQ(respond(call + c.arguments, c.options), c.response);
  }

  // The plain answer holds the map as an escaped string and has no structured content.
  auto plain_answer = [](const std::string& map) {
    std::string expected = R"({"id":2,"jsonrpc":"2.0","result":{"map":)";
    append_json_string(expected, map);
    return expected + "}}";
  };
  const std::string plain =
      R"({"id":2,"method":"get_map","params":{"path":")" + root + R"(","languages":["go"]}})";
  // The request names Go in its params, yet the first languages are expected: the plain method
  // ignores the member, and the server's setting alone changes what it reads.
  EXPECT_EQ(respond(plain), plain_answer(map_text("typescript,javascript,python,rust", Ranking::Declarations)));
  EXPECT_EQ(respond(plain, go_server), plain_answer(map_text("go", Ranking::Declarations)));
}

// `focus` and `mentions` give the map that build_context_map gives for the
// same focus; they need the references ranking, and their faults are tool
// errors.
TEST(McpMethods, ToolsCallFocusAndMentions) {
  TempTree tree;
  // The shared tree gives the ranking something to choose between, and the extra file adds one
  // declaration that references another, so a focus has a visible target.
  testing::write_generated_beside_used_module(tree, 2);
  tree.write("src/extra.ts", "export function helperOne() {}\nexport function helperTwo() { helperOne(); }\n");
  const std::string root = tree.root();
  // The focus is taken by value and moved into the request, so each call can pass a temporary.
  auto map_text = [&](Focus focus) {
    Result<FittedMap> fitted =
        build_context_map(root, 60, RankingRequest{.ranking = Ranking::References, .focus = std::move(focus)});
    EXPECT_TRUE(fitted.ok());
    return *serialize_context_map(fitted->map);
  };
  const std::string on_extra = map_text(Focus{.paths = {"src/extra.ts"}});
  const std::string mentioned = map_text(Focus{.mentions = {"helperTwo", "extra"}});
  // Both maps must differ from the map without a focus; otherwise a server that dropped the
  // argument would still pass the rows below.
  ASSERT_NE(on_extra, map_text(Focus{}));
  ASSERT_NE(mentioned, map_text(Focus{}));
  // The default ranking request ranks by declarations. This is the map expected where an empty
  // focus leaves the server's setting in force.
  Result<FittedMap> declared = build_context_map(root, 60);
  ASSERT_TRUE(declared.ok());
  const std::string by_declarations = *serialize_context_map(declared->map);

  const ServerOptions references{.index = {}, .ranking = Ranking::References};
  const ServerOptions declarations{.index = {}, .ranking = Ranking::Declarations};
  const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root +
                           R"(","budget":60,"format":"json")";
  // There are two messages because the remedy differs: here the call itself asked for declarations
  // and contradicts its own focus. The other case comes from the server's setting, which a call
  // can override, so that message says how.
  const std::string needs_references_here =
      R"(focus and mentions need the references ranking, not "declarations")";
  const std::string needs_references_set =
      R"(focus and mentions need the references ranking, but the server's BREVLO_RANKING is declarations: pass "ranking": "references")";
  // One past each cap: refused whole, before anything is read.
  std::string many_paths = R"(,"focus":[)";
  // Runs up to and including the limit, so it writes 10001 paths, with no comma before the first.
  for (std::size_t i = 0; i <= kMaxFocusPaths; ++i) many_paths += i == 0 ? R"("a")" : R"(,"a")";
  many_paths += "]}}}";
  // "ab " is 3 bytes and the second item is 4194304 - 2 bytes, which makes 4194305, one over the
  // limit. The blank is counted too, so the size is that of the text as sent and not of the words
  // found in it.
  const std::string long_mentions = R"(,"mentions":["ab ",")" + std::string(kMaxMentionBytes - 2, 'x') + R"("]}}})";
  // A focus path may be relative to the root or absolute inside it, and one that leaves the root
  // is refused. A bare `mentions` string is split into words, and of "change helperTwo in
  // extra.ts" the words `change`, `helperTwo` and `extra` count. An argument overrides a
  // declarations server when it also passes the references ranking.
  struct FocusCase {
    std::string arguments;  // what follows the budget
    ServerOptions options;
    std::string response;
  } cases[] = {
      {R"(,"focus":["src/extra.ts"]}}})", {}, tool_text("1", on_extra, false)},
      {R"(,"focus":"src/extra.ts"}}})", references, tool_text("1", on_extra, false)},
      {R"(,"focus":[")" + tree.path("src/extra.ts") + R"("]}}})", {}, tool_text("1", on_extra, false)},
      {R"(,"focus":["src/extra.ts"],"ranking":"references"}}})", declarations, tool_text("1", on_extra, false)},
      {R"(,"mentions":["helperTwo","extra"]}}})", {}, tool_text("1", mentioned, false)},
      {R"(,"mentions":"change helperTwo in extra.ts"}}})", {},
       tool_text("1", map_text(Focus{.mentions = {"change", "helperTwo", "extra"}}), false)},
      // An empty focus asks for nothing: the server's ranking stands.
      {R"(,"focus":[],"mentions":null}}})", declarations, tool_text("1", by_declarations, false)},
      {R"(,"focus":["src/extra.ts"],"ranking":"declarations"}}})", {}, tool_text("1", needs_references_here, true)},
      {R"(,"mentions":["helperTwo"]}}})", declarations, tool_text("1", needs_references_set, true)},
      {R"(,"focus":["nope.ts"]}}})", {}, tool_text("1", "focus path not found: nope.ts", true)},
      {R"(,"focus":["../"]}}})", {},
       tool_text("1", "focus path is outside the mapped directory " + root + ": ../", true)},
      {R"(,"focus":[1]}}})", {}, tool_text("1", "invalid focus: expected an array of strings", true)},
      {R"(,"mentions":{"a":"b"}}}})", {}, tool_text("1", "invalid mentions: expected an array of strings", true)},
      {many_paths, {}, tool_text("1", "focus names 10001 paths; at most 10000 are taken", true)},
      {long_mentions, {}, tool_text("1", "mentions hold 4194305 bytes of text; at most 4194304 are taken", true)},
  };
  for (const FocusCase& c : cases) {
    // Cut to 200 characters because one row holds over 4 MB of text, which would swamp a failure
    // report.
    SCOPED_TRACE(call + c.arguments.substr(0, 200));
    EXPECT_EQ(respond(call + c.arguments, c.options), c.response);
  }
}

TEST(McpMethods, LeaveEverythingElseAsItWas) {
  // Method names are compared exactly, so a change of case or a missing letter gives -32601. A
  // zero budget is a JSON-RPC error for the plain method, where the tool reports it inside a
  // result. A line that cannot be parsed has no id to repeat and is answered with a null one,
  // unlike a notification, which gets nothing.
  const Case cases[] = {
      {R"({"id":1,"method":"GET_MAP"})", R"({"error":{"code":-32601,"message":"unknown method: GET_MAP"},"id":1,"jsonrpc":"2.0"})"},
      {R"({"id":2,"method":"tools/lis"})", R"({"error":{"code":-32601,"message":"unknown method: tools/lis"},"id":2,"jsonrpc":"2.0"})"},
      {R"({"id":3,"method":"Initialize"})", R"({"error":{"code":-32601,"message":"unknown method: Initialize"},"id":3,"jsonrpc":"2.0"})"},
      {R"({"id":4,"method":"resources/list"})",
       R"({"error":{"code":-32601,"message":"unknown method: resources/list"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"method":"tools/lis"})", kNone},
      {R"({"id":5,"method":"get_map","params":{"budget":0}})",
       R"({"error":{"code":-32602,"message":"budget must be greater than zero"},"id":5,"jsonrpc":"2.0"})"},
      {"", R"({"error":{"code":-32700,"message":"invalid JSON: EOF while parsing a value at line 1 column 0"},"id":null,"jsonrpc":"2.0"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(respond(c.line), c.response);
  }
}

// A tools/call that names no directory maps the client's first root: asked
// for under a handshake (once, and again after the client says they
// changed), brought by the call itself without one; the server's working
// directory when the client offers no roots.
TEST(McpMethods, ToolsCallWithoutPathMapsTheClientsProject) {
  TempTree tree;
  tree.write("project/a.py", "def alpha():\n    pass\n");
  tree.write("other/b.py", "def beta():\n    pass\n");
  const std::string project = tree.path("project");
  const std::string other = tree.path("other");
  // Records each request the server makes of the client, so the test can check how often the roots
  // were asked for and not just which one was used.
  std::vector<std::string> asked;
  // Captured by reference in the callback below, so assigning to it later changes what the client
  // answers the next time it is asked.
  std::string first_root = project;
  Notifications notifications{.ask = [&](std::string_view method) -> std::optional<Result<JsonValue>> {
    asked.emplace_back(method);
    return parse_json_value(R"({"roots":[{"uri":"file://)" + first_root + R"("},{"uri":"file:///"}]})");
  }};
  // The root of the map a line's answer holds, or the answer when it holds none.
  const auto mapped = [](ServerSession& session, const std::string& line) -> std::string {
    // Returns the raw answer whenever no map is found in it, so that a failed comparison shows the
    // error the server sent instead of an empty string.
    const std::string response = handle_request_line(session, line).value_or(kNone);
    Result<JsonValue> parsed = parse_json_value(response);
    if (!parsed) return response;
    const JsonValue* result = parsed->as_object().find("result");
    const JsonValue* content = result ? result->as_object().find("structuredContent") : nullptr;
    if (content == nullptr) return response;
    return content->as_object().find("root")->as_string();
  };
  const std::string call = R"({"id":2,"method":"tools/call","params":{"name":"get_map","arguments":{"budget":100}}})";
  // Leaves out the `arguments` member altogether, which must behave like arguments without a path.
  const std::string no_arguments = R"({"id":3,"method":"tools/call","params":{"name":"get_map"}})";

  ServerSession session({}, notifications);
  // The `roots` capability declared here is what allows the server to ask for them later; the
  // handshake itself asks nothing.
  EXPECT_NE(handle_request_line(
                session, R"({"id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{"roots":{"listChanged":true}}}})"),
            std::nullopt);
  EXPECT_EQ(handle_request_line(session, R"({"method":"notifications/initialized"})"), std::nullopt);
  EXPECT_EQ(mapped(session, call), project);
  EXPECT_EQ(mapped(session, no_arguments), project);
  EXPECT_EQ(mapped(session, R"({"id":4,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + other + R"("}}})"),
            other);
  // Three calls have been made by now. The first asked, the second used the roots it had kept, and
  // the third brought its own path.
  EXPECT_EQ(asked, std::vector<std::string>{"roots/list"});
  // The change alone has no effect on the session; the notification on the next line is what makes
  // it drop the roots it has kept.
  first_root = other;
  EXPECT_EQ(handle_request_line(session, R"({"method":"notifications/roots/list_changed"})"), std::nullopt);
  EXPECT_EQ(mapped(session, call), other);
  EXPECT_EQ(asked.size(), 2u);
  // A client that offers no roots: the working directory, without asking.
  EXPECT_NE(handle_request_line(session, R"({"id":5,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{}}})"),
            std::nullopt);
  // The second handshake on the same session replaces the first one's capabilities, so the roots
  // already known are not used either.
  EXPECT_EQ(mapped(session, call), std::filesystem::current_path().string());
  EXPECT_EQ(asked.size(), 2u);

  // 2026-07-28: the call without roots is answered with a request for them,
  // and the call that brings them maps the first.
  const std::string meta =
      R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{"roots":{}}})";
  // Without a handshake the server does not call back to the client. It ends the request with
  // `input_required` and names what it needs, and the client is expected to send the call again
  // with it.
  EXPECT_EQ(respond(R"({"id":6,"method":"tools/call","params":{)" + meta + R"(,"name":"get_map","arguments":{}}})"),
            R"({"id":6,"jsonrpc":"2.0","result":{"_meta":{"io.modelcontextprotocol/serverInfo":{"name":"brevlo","version":")" BREVLO_VERSION
            R"("}},"inputRequests":{"roots":{"method":"roots/list"}},"resultType":"input_required"}})");
  // Built without an `ask` callback, so the roots can come from nowhere but the call's own
  // `inputResponses`.
  ServerSession stateless;
  EXPECT_EQ(mapped(stateless, R"({"id":7,"method":"tools/call","params":{)" + meta +
                                  R"(,"name":"get_map","arguments":{},"inputResponses":{"roots":{"roots":[{"uri":"file://)" +
                                  project + R"("}]}}}})"),
            project);
  // The client offers roots here as well, but a call with a path needs none and is answered at
  // once.
  EXPECT_EQ(mapped(stateless, R"({"id":8,"method":"tools/call","params":{)" + meta + R"(,"name":"get_map","arguments":{"path":")" +
                                  other + R"("}}})"),
            other);
}

}  // namespace
}  // namespace brevlo

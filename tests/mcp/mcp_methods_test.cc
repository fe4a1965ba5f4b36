// The standard MCP methods, at the level of request lines and responses.
#include "mcp/mcp_methods.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "context_map/context_map_json.h"
#include "json/json_string.h"
#include "indexer/build_context_map.h"
#include "support/source_tree.h"
#include "support/temp_tree.h"
#include "mcp/request_lines.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "mcp/progress_notifications.h"
#include "mcp/server.h"

namespace brevlo {
namespace {

using testing::TempTree;

using testing::Case;
using testing::kNone;
using testing::respond;

std::string initialized(const std::string& id, const std::string& version) {
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":")" + version +
         R"(","serverInfo":{"name":"brevlo","version":")" BREVLO_VERSION R"("}}})";
}

std::string tool_text(const std::string& id, const std::string& text, bool is_error) {
  std::string response = R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"content":[{"text":)";
  append_json_string(response, text);
  return response + R"(,"type":"text"}],"isError":)" + (is_error ? "true" : "false") + "}}";
}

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
  EXPECT_STRNE(BREVLO_VERSION, "");
}

TEST(McpMethods, PingAndToolsList) {
  EXPECT_EQ(respond(R"({"jsonrpc":"2.0","id":9,"method":"ping"})"), R"({"id":9,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(respond(R"({"id":9,"method":"ping","params":{"_meta":{}}})"), R"({"id":9,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(respond(R"({"method":"ping"})"), kNone);

  const std::string listed = respond(R"({"jsonrpc":"2.0","id":"t","method":"tools/list","params":{}})");
  Result<JsonValue> response = parse_json_value(listed);
  ASSERT_TRUE(response.ok()) << listed;
  const JsonValue* result = response->as_object().find("result");
  ASSERT_NE(result, nullptr) << listed;
  const JsonArray& tools = result->as_object().find("tools")->as_array();
  ASSERT_EQ(tools.size(), 1u);
  const JsonObject& tool = tools[0].as_object();
  EXPECT_EQ(*tool.find("name"), JsonValue("get_map"));
  EXPECT_EQ(tool.find("description")->kind(), JsonValue::Kind::String);
  const JsonObject& schema = tool.find("inputSchema")->as_object();
  EXPECT_EQ(*schema.find("type"), JsonValue("object"));
  const JsonObject& properties = schema.find("properties")->as_object();
  EXPECT_EQ(to_json(*properties.find("path")->as_object().find("type")), R"("string")");
  EXPECT_EQ(to_json(*properties.find("path")->as_object().find("default")), R"(".")");
  EXPECT_EQ(to_json(*properties.find("budget")->as_object().find("anyOf")),
            R"([{"minimum":1,"type":"integer"},{"type":"string"}])");
  EXPECT_EQ(to_json(*properties.find("budget")->as_object().find("default")), "32000");
  EXPECT_EQ(to_json(*properties.find("ranking")->as_object().find("enum")), R"(["declarations","references"])");
  EXPECT_EQ(properties.find("ranking")->as_object().find("description")->kind(), JsonValue::Kind::String);
  EXPECT_EQ(to_json(*properties.find("languages")->as_object().find("anyOf")),
            R"([{"items":{"enum":["typescript","javascript","python","rust","go","java","c","cpp","csharp","ruby",)"
            R"("php"],"type":"string"},"minItems":1,"type":"array"},{"enum":["all"],"type":"string"}])");
  for (const char* texts : {"focus", "mentions"}) {
    SCOPED_TRACE(texts);
    ASSERT_NE(properties.find(texts), nullptr);
    EXPECT_EQ(to_json(*properties.find(texts)->as_object().find("anyOf")),
              R"([{"items":{"type":"string"},"type":"array"},{"type":"string"}])");
    EXPECT_EQ(properties.find(texts)->as_object().find("description")->kind(), JsonValue::Kind::String);
  }
  // The same list whatever the params (a cursor, say).
  EXPECT_EQ(respond(R"({"id":"t","method":"tools/list","params":{"cursor":"x"}})"), listed);
  EXPECT_EQ(respond(R"({"id":"t","method":"tools/list"})"), listed);
}

TEST(McpMethods, ToolsCallRunsGetMap) {
  TempTree tree;
  tree.write("src/app.ts", "export class App {\n  run(): void {}\n}\n");
  tree.write("tool.py", "def use():\n    pass\n");
  const std::string root = tree.root();
  const std::string missing = tree.path("gone");
  // The tool ranks by references when the server's setting is unset.
  auto map_text = [&](std::uint64_t budget) {
    Result<FittedMap> fitted = build_context_map(root, budget, RankingRequest{.ranking = Ranking::References});
    EXPECT_TRUE(fitted.ok());
    return *serialize_context_map(fitted->map);
  };
  const std::string at_8000 = map_text(8000);
  ASSERT_NE(at_8000.find("\"App\""), std::string::npos);

  const Case cases[] = {
      {R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + R"(","budget":8000}}})",
       tool_text("1", at_8000, false)},
      {R"({"id":2,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + R"(","budget":"8k"}}})",
       tool_text("2", at_8000, false)},
      {R"({"id":3,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + R"(","budget":10}}})",
       tool_text("3", map_text(10), false)},
      {R"({"id":4,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + R"("}}})",
       tool_text("4", map_text(32000), false)},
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

TEST(McpMethods, ToolsCallReportsProgressForAToken) {
  TempTree tree;
  tree.write("a.ts", "export class A {}\n");
  tree.write("b.py", "def b():\n    pass\n");
  tree.write("c.rs", "fn c() {}\n");
  tree.write("notes.txt", "not a source\n");
  const std::string root = tree.root();
  std::vector<std::string> sent;
  // Every file reported: the pace is the notifier's own, tested beside it.
  ServerSession session({}, {.send = [&](std::string_view line) { sent.emplace_back(line); },
                             .progress_interval = std::chrono::milliseconds(0)});
  const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + "\"}";
  const std::optional<std::string> plain = handle_request_line(session, call + "}}");
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(plain->ends_with(R"("isError":false}})")) << *plain;
  EXPECT_EQ(sent, std::vector<std::string>{});

  auto notifications = [](const std::string& token) {
    std::vector<std::string> lines;
    for (std::uint64_t files = 1; files <= 3; ++files) {
      Result<JsonValue> parsed = parse_json_value(token);
      lines.push_back(progress_notification(*parsed, files, 3, "Indexed " + std::to_string(files) + "/3 files"));
    }
    return lines;
  };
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
    sent.clear();
    // The answer is the one without a token, after every notification.
    EXPECT_EQ(handle_request_line(session, call + "," + row.meta + "}}"), plain);
    EXPECT_EQ(sent, row.sent);
  }

  // The plain method sends nothing new, whatever its params hold.
  sent.clear();
  EXPECT_TRUE(handle_request_line(
      session, R"({"id":2,"method":"get_map","params":{"path":")" + root + R"(","_meta":{"progressToken":"t"}}})"));
  EXPECT_TRUE(sent.empty());
}

// The tool's `ranking` argument overrides the server's setting, and both
// default to references for the tool; get_map's own params know no ranking
// and keep declarations when the setting is unset.
TEST(McpMethods, ToolsCallRankingArgument) {
  TempTree tree;
  testing::write_generated_beside_used_module(tree, 2);
  const std::string root = tree.root();
  auto map_text = [&](Ranking ranking) {
    Result<FittedMap> fitted = build_context_map(root, 60, RankingRequest{.ranking = ranking});
    EXPECT_TRUE(fitted.ok());
    return *serialize_context_map(fitted->map);
  };
  const std::string by_declarations = map_text(Ranking::Declarations);
  const std::string by_references = map_text(Ranking::References);
  ASSERT_NE(by_declarations, by_references);

  const ServerOptions references{.index = {}, .ranking = Ranking::References};
  const ServerOptions declarations{.index = {}, .ranking = Ranking::Declarations};
  const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root +
                           R"(","budget":60)";
  const std::string refused = R"(invalid ranking: expected "declarations" or "references")";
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
  for (const RankingCase& c : cases) {
    SCOPED_TRACE(call + c.arguments + " on a server ranking by " +
                 std::string(c.options.ranking ? ranking_name(*c.options.ranking) : "default"));
    EXPECT_EQ(respond(call + c.arguments, c.options), c.response);
  }

  std::string plain = R"({"id":2,"method":"get_map","params":{"path":")" + root + R"(","budget":60,"ranking":"references"}})";
  std::string expected = R"({"id":2,"jsonrpc":"2.0","result":{"map":)";
  append_json_string(expected, by_declarations);
  EXPECT_EQ(respond(plain), expected + "}}");
}

// The tool reads every language unless the server's setting or its
// `languages` argument says otherwise; the plain method reads the first
// languages unless the server's setting says otherwise.
TEST(McpMethods, ToolsCallLanguagesArgument) {
  TempTree tree;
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
  ASSERT_NE(every.find("\"Run\""), std::string::npos);
  ASSERT_NE(every.find("\"list\""), std::string::npos);
  ASSERT_EQ(first.find("\"Run\""), std::string::npos);
  ASSERT_EQ(go.find("\"f\""), std::string::npos);

  const ServerOptions go_server{.index = {}, .languages = LanguageSelection::named("go")};
  const std::string call =
      R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root + R"(")";
  const std::string refused =
      R"(invalid languages: expected "all" or an array of "typescript", "javascript", "python", "rust", "go", )"
      R"("java", "c", "cpp", "csharp", "ruby" or "php")";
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

  auto plain_answer = [](const std::string& map) {
    std::string expected = R"({"id":2,"jsonrpc":"2.0","result":{"map":)";
    append_json_string(expected, map);
    return expected + "}}";
  };
  const std::string plain =
      R"({"id":2,"method":"get_map","params":{"path":")" + root + R"(","languages":["go"]}})";
  EXPECT_EQ(respond(plain), plain_answer(map_text("typescript,javascript,python,rust", Ranking::Declarations)));
  EXPECT_EQ(respond(plain, go_server), plain_answer(map_text("go", Ranking::Declarations)));
}

// `focus` and `mentions` give the map that build_context_map gives for the
// same focus; they need the references ranking, and their faults are tool
// errors.
TEST(McpMethods, ToolsCallFocusAndMentions) {
  TempTree tree;
  testing::write_generated_beside_used_module(tree, 2);
  tree.write("src/extra.ts", "export function helperOne() {}\nexport function helperTwo() { helperOne(); }\n");
  const std::string root = tree.root();
  auto map_text = [&](Focus focus) {
    Result<FittedMap> fitted =
        build_context_map(root, 60, RankingRequest{.ranking = Ranking::References, .focus = std::move(focus)});
    EXPECT_TRUE(fitted.ok());
    return *serialize_context_map(fitted->map);
  };
  const std::string on_extra = map_text(Focus{.paths = {"src/extra.ts"}});
  const std::string mentioned = map_text(Focus{.mentions = {"helperTwo", "extra"}});
  ASSERT_NE(on_extra, map_text(Focus{}));
  ASSERT_NE(mentioned, map_text(Focus{}));
  Result<FittedMap> declared = build_context_map(root, 60);
  ASSERT_TRUE(declared.ok());
  const std::string by_declarations = *serialize_context_map(declared->map);

  const ServerOptions references{.index = {}, .ranking = Ranking::References};
  const ServerOptions declarations{.index = {}, .ranking = Ranking::Declarations};
  const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root +
                           R"(","budget":60)";
  const std::string needs_references_here =
      R"(focus and mentions need the references ranking, not "declarations")";
  const std::string needs_references_set =
      R"(focus and mentions need the references ranking, but the server's BREVLO_RANKING is declarations: pass "ranking": "references")";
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
  };
  for (const FocusCase& c : cases) {
    SCOPED_TRACE(call + c.arguments);
    EXPECT_EQ(respond(call + c.arguments, c.options), c.response);
  }
}

TEST(McpMethods, LeaveEverythingElseAsItWas) {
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

}  // namespace
}  // namespace brevlo

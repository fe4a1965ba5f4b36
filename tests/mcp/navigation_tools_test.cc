// The tools that answer questions about a tree: find_symbol, read_symbol,
// find_uses, file_outline and related_files, on a small tree of several
// languages, called as tools/call calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "mcp/server_session.h"
#include "mcp/tools.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using testing::TempTree;

void write_fixture(const TempTree& tree) {
  tree.write("src/index.py",
             "class Index:\n"
             "    \"\"\"add is named here, in a string.\"\"\"\n"
             "\n"
             "    def add(self, key):\n"
             "        # add, in a comment\n"
             "        return key\n"
             "\n"
             "def build():\n"
             "    idx = Index()\n"
             "    idx.add(\"add\")\n"
             "    return idx\n");
  tree.write("src/store.go",
             "package store\n"
             "\n"
             "type Cart struct {\n"
             "\titems []int\n"
             "}\n"
             "\n"
             "func (c *Cart) Add(i int) {\n"
             "\tc.items = append(c.items, i)\n"
             "}\n");
  tree.write("native/index.cc",
             "class Index {\n"
             "  void put() {}\n"
             "};\n"
             "void Index::add() {\n"
             "  put();\n"
             "}\n");
  tree.write("web/util.ts",
             "// add every item\n"
             "export function addAll(items: number[]) {\n"
             "  return items.map((i) => add(i));\n"
             "}\n");
  tree.write("tests/test_index.py",
             "from src.index import Index, build\n"
             "\n"
             "def test_add():\n"
             "    build().add(1)\n");
  tree.write("notes.txt", "add\n");
}

// The result of calling `tool` with `arguments` (a JSON text, the root
// added when it names none): "error: <text>" or the answer's JSON text.
std::string call(ServerSession& session, const TempTree& tree, std::string_view tool, const std::string& arguments) {
  Result<JsonValue> parsed = parse_json_value(arguments);
  EXPECT_TRUE(parsed.ok()) << arguments;
  JsonObject given = parsed->as_object();
  if (given.find("root") == nullptr) given.set("root", tree.root());
  const Tool* found = tool_named(tool);
  EXPECT_NE(found, nullptr) << tool;
  Result<JsonObject> read = read_arguments(found->arguments, JsonValue(given));
  if (!read) return "error: " + read.error().message;
  ToolResult result = found->handle(session, ToolCall{std::move(*read)});
  if (result.is_error) return "error: " + result.text;
  EXPECT_TRUE(result.structured.has_value());
  if (result.structured) {
    EXPECT_EQ(to_json(*result.structured), result.text);
  }
  return result.text;
}

// Exact names first, then the same letters, prefixes and substrings, by
// rank; members by container; reads whole or cut at a line; uses in code
// only, the declaring file's directory and users first; outlines nested;
// tests and users of a file.
ServerOptions with_cache() {
  ServerOptions options;
  options.cache_bytes = 1 << 20;
  return options;
}

TEST(NavigationTools, AnswersOnASmallTreeOfFiveLanguages) {
  TempTree tree;
  write_fixture(tree);
  ServerSession session(with_cache());
  const struct {
    std::string_view tool;
    std::string arguments;
    std::string expected;
  } rows[] = {
      {"find_symbol", R"j({"query":"add"})j",
       R"j({"matches":[{"container":"Index","kind":"function","last_line":6,"line":4,"match":"exact","name":"add","path":"src/index.py","signature":"def add(self, key):"},{"container":"Index","kind":"method","last_line":6,"line":4,"match":"exact","name":"add","path":"native/index.cc","signature":"void Index::add() {"},{"container":"Cart","kind":"method","last_line":9,"line":7,"match":"exact ignoring case","name":"Add","path":"src/store.go","signature":"func (c *Cart) Add(i int) {"},{"kind":"function","last_line":4,"line":2,"match":"prefix","name":"addAll","path":"web/util.ts","signature":"function addAll(items: number[]) {"},{"kind":"function","last_line":4,"line":3,"match":"substring","name":"test_add","path":"tests/test_index.py","signature":"def test_add():"}],"query":"add","total":5})j"},
      {"find_symbol", R"j({"query":"Index::add"})j",
       R"j({"matches":[{"container":"Index","kind":"function","last_line":6,"line":4,"match":"exact","name":"add","path":"src/index.py","signature":"def add(self, key):"},{"container":"Index","kind":"method","last_line":6,"line":4,"match":"exact","name":"add","path":"native/index.cc","signature":"void Index::add() {"}],"query":"Index::add","total":2})j"},
      {"find_symbol", R"j({"query":"Cart.Add"})j",
       R"j({"matches":[{"container":"Cart","kind":"method","last_line":9,"line":7,"match":"exact","name":"Add","path":"src/store.go","signature":"func (c *Cart) Add(i int) {"}],"query":"Cart.Add","total":1})j"},
      {"find_symbol", R"j({"query":"add","kind":"method"})j",
       R"j({"matches":[{"container":"Index","kind":"method","last_line":6,"line":4,"match":"exact","name":"add","path":"native/index.cc","signature":"void Index::add() {"},{"container":"Cart","kind":"method","last_line":9,"line":7,"match":"exact ignoring case","name":"Add","path":"src/store.go","signature":"func (c *Cart) Add(i int) {"}],"query":"add","total":2})j"},
      {"find_symbol", R"j({"query":"ADD","languages":["python"],"path":"src"})j",
       R"j({"matches":[{"container":"Index","kind":"function","last_line":6,"line":4,"match":"exact ignoring case","name":"add","path":"src/index.py","signature":"def add(self, key):"}],"query":"ADD","total":1})j"},
      {"find_symbol", R"j({"query":"dex"})j",
       R"j({"matches":[{"kind":"class","last_line":3,"line":1,"match":"substring","name":"Index","path":"native/index.cc","signature":"class Index {"},{"kind":"class","last_line":6,"line":1,"match":"substring","name":"Index","path":"src/index.py","signature":"class Index:"}],"query":"dex","total":2})j"},
      {"read_symbol", R"j({"path":"src/index.py","name":"Index.add"})j",
       R"j({"complete":true,"container":"Index","kind":"function","last_line":6,"line":4,"name":"add","path":"src/index.py","shown_last_line":6,"signature":"def add(self, key):","text":"    def add(self, key):\n        # add, in a comment\n        return key\n"})j"},
      {"read_symbol", R"j({"path":"native/index.cc","line":5})j",
       R"j({"complete":true,"container":"Index","kind":"method","last_line":6,"line":4,"name":"add","path":"native/index.cc","shown_last_line":6,"signature":"void Index::add() {","text":"void Index::add() {\n  put();\n}\n"})j"},
      {"read_symbol", R"j({"path":"src/index.py","name":"Index","budget":64})j",
       R"j({"complete":false,"kind":"class","last_line":6,"line":1,"members":[],"name":"Index","path":"src/index.py","shown_last_line":3,"signature":"class Index:","text":"class Index:\n    \"\"\"add is named here, in a string.\"\"\"\n\n"})j"},
      {"find_uses", R"j({"name":"add"})j",
       R"j({"complete":true,"declared_in":"src/index.py","files":4,"files_shown":4,"name":"add","uses":[{"line":4,"path":"src/index.py","text":"def add(self, key):"},{"line":10,"path":"src/index.py","text":"idx.add(\"add\")"},{"line":4,"path":"native/index.cc","text":"void Index::add() {"},{"line":4,"path":"tests/test_index.py","text":"build().add(1)"},{"line":3,"path":"web/util.ts","text":"return items.map((i) => add(i));"}]})j"},
      {"find_uses", R"j({"name":"add","path":"native/index.cc","budget":100})j",
       R"j({"complete":false,"declared_in":"native/index.cc","files":4,"files_shown":3,"name":"add","uses":[{"line":4,"path":"native/index.cc","text":"void Index::add() {"},{"line":4,"path":"src/index.py","text":"def add(self, key):"},{"line":10,"path":"src/index.py","text":"idx.add(\"add\")"},{"line":4,"path":"tests/test_index.py","text":"build().add(1)"}]})j"},
      {"file_outline", R"j({"path":"native/index.cc"})j",
       R"j({"declarations":[{"kind":"class","last_line":3,"line":1,"members":[{"container":"Index","kind":"method","last_line":2,"line":2,"name":"put","signature":"void put() {}"}],"name":"Index","signature":"class Index {"},{"container":"Index","kind":"method","last_line":6,"line":4,"name":"add","signature":"void Index::add() {"}],"language":"cpp","path":"native/index.cc","total":3})j"},
      {"file_outline", R"j({"path":"src/index.py"})j",
       R"j({"declarations":[{"kind":"class","last_line":6,"line":1,"members":[{"container":"Index","kind":"function","last_line":6,"line":4,"name":"add","signature":"def add(self, key):"}],"name":"Index","signature":"class Index:"},{"kind":"function","last_line":11,"line":8,"name":"build","signature":"def build():"}],"language":"python","path":"src/index.py","total":3})j"},
      {"related_files", R"j({"path":"src/index.py"})j",
       R"j({"path":"src/index.py","related":[{"path":"tests/test_index.py","reasons":[{"reason":"test"},{"count":3,"names":["Index","add","build"],"reason":"uses its names"}]},{"path":"web/util.ts","reasons":[{"count":1,"names":["add"],"reason":"uses its names"}]}],"total":2})j"},
      {"related_files", R"j({"path":"src/store.go"})j",
       R"j({"path":"src/store.go","related":[],"total":0})j"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(call(session, tree, row.tool, row.arguments), row.expected) << row.tool << " " << row.arguments;
  }
}

}  // namespace
}  // namespace brevlo

namespace brevlo {
namespace {

TEST(NavigationTools, RefusesWhatItCannotAnswer) {
  TempTree tree;
  write_fixture(tree);
  ServerSession session;
  const struct {
    std::string_view tool;
    std::string arguments;
    std::string expected;
  } rows[] = {
      {"find_symbol", R"({"query":" \t"})", "error: query is empty: give a name to look for"},
      {"find_symbol", R"({})", "error: missing query"},
      {"find_symbol", R"({"query":"add","path":"/"})",
       "error: path is outside the mapped directory " + tree.root() + ": /"},
      {"find_symbol", R"({"query":"add","budget":"lots"})", "error: invalid budget value: lots"},
      {"read_symbol", R"({"path":"src/index.py"})", "error: name is empty: give the declaration's name or a line of it"},
      {"read_symbol", R"({"path":"src/index.py","name":"missing"})", "error: no declaration named missing in src/index.py"},
      {"read_symbol", R"({"path":"src/index.py","line":7})", "error: no declaration holds line 7 of src/index.py"},
      {"read_symbol", R"({"path":"src/index.py","line":0})", "error: invalid line: expected a line number from 1"},
      {"find_uses", R"({"name":""})", "error: name is empty: give the name whose uses to find"},
      {"find_uses", R"({"name":"add","path":"notes.txt"})",
       "error: not a source file of the tree (ignored, of no language read, or a directory): notes.txt"},
      {"file_outline", R"({"path":"src"})",
       "error: not a source file of the tree (ignored, of no language read, or a directory): src"},
      {"file_outline", R"({"path":"gone.py"})", "error: path not found: gone.py"},
      {"related_files", R"({"path":"../"})", "error: path is outside the mapped directory " + tree.root() + ": ../"},
      {"related_files", R"({"path":"src/index.py","root":"/nonexistent/tree"})",
       "error: failed to resolve root path: /nonexistent/tree"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(call(session, tree, row.tool, row.arguments), row.expected) << row.tool << " " << row.arguments;
  }
}

// Every answer at every budget fits it (4 bytes a token) once the answer
// with nothing listed does, and is the same from a session with its cache
// and several threads as from one with neither.
TEST(NavigationTools, AnswersFitTheBudgetAndDependOnNothingButTheTree) {
  TempTree tree;
  write_fixture(tree);
  ServerOptions cached_options = with_cache();
  cached_options.index.threads = 3;
  ServerSession cached(cached_options);
  ServerOptions plain_options;
  plain_options.index.threads = 1;
  ServerSession plain(plain_options);
  const struct {
    std::string_view tool;
    std::string arguments;
  } calls[] = {
      {"find_symbol", R"("query":"a")"},       {"read_symbol", R"("path":"src/index.py","line":9)"},
      {"find_uses", R"("name":"add")"},        {"file_outline", R"("path":"native/index.cc")"},
      {"related_files", R"("path":"src/index.py")"},
  };
  for (const auto& c : calls) {
    for (std::uint64_t budget : {70, 90, 120, 200, 400, 6000}) {
      const std::string arguments = "{" + c.arguments + ",\"budget\":" + std::to_string(budget) + "}";
      const std::string answer = call(cached, tree, c.tool, arguments);
      EXPECT_LE(answer.size(), 4 * budget) << c.tool << " " << arguments << "\n" << answer;
      EXPECT_EQ(call(plain, tree, c.tool, arguments), answer) << c.tool << " " << arguments;
    }
  }
}

// A session keeps its index while the tree stays as it was, and answers from
// the tree as it stands once it changes.
TEST(NavigationTools, AWarmSessionSeesEveryEdit) {
  TempTree tree;
  write_fixture(tree);
  ServerSession session(with_cache());
  const std::string before = call(session, tree, "find_symbol", R"({"query":"Index.add"})");
  EXPECT_EQ(call(session, tree, "find_symbol", R"({"query":"Index.add"})"), before);
  tree.write("native/index.cc", "class Index {\n  void put() {}\n};\n");
  EXPECT_EQ(call(session, tree, "find_symbol", R"({"query":"Index.add"})"),
            R"j({"matches":[{"container":"Index","kind":"function","last_line":6,"line":4,"match":"exact","name":"add","path":"src/index.py","signature":"def add(self, key):"}],"query":"Index.add","total":1})j");
  tree.write("web/more.ts", "export class Index {\n  add() {}\n}\n");
  EXPECT_NE(call(session, tree, "find_symbol", R"({"query":"Index.add"})").find("web/more.ts"), std::string::npos);
}

}  // namespace
}  // namespace brevlo

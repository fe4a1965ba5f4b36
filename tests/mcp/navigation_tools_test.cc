// The tools that answer questions about a tree: find_symbol, read_symbol,
// find_uses, file_outline and related_files, on a small tree of several
// languages, called as tools/call calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "mcp/navigation.h"
#include "mcp/server_session.h"
#include "mcp/tools.h"
#include "indexer/use_lines.h"
#include "mcp/use_tools.h"
#include "support/git_repository.h"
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
       R"j({"complete":true,"declared_in":"src/index.py","files":4,"files_counted":4,"files_shown":4,"name":"add","summary":"5 uses in 4 files, all shown","uses":[{"line":4,"path":"src/index.py","text":"def add(self, key):"},{"line":10,"path":"src/index.py","text":"idx.add(\"add\")"},{"line":4,"path":"native/index.cc","text":"void Index::add() {"},{"line":4,"path":"tests/test_index.py","text":"build().add(1)"},{"line":3,"path":"web/util.ts","text":"return items.map((i) => add(i));"}],"uses_total":5})j"},
      {"find_uses", R"j({"name":"add","path":"native/index.cc","budget":170})j",
       R"j({"complete":false,"declared_in":"native/index.cc","files":4,"files_counted":4,"files_shown":2,"name":"add","summary":"showing 3 uses in 2 files of 4; 5 uses in all","uses":[{"line":4,"path":"native/index.cc","text":"void Index::add() {"},{"line":4,"path":"src/index.py","text":"def add(self, key):"},{"line":10,"path":"src/index.py","text":"idx.add(\"add\")"}],"uses_total":5})j"},
      // Namesakes: the C++ add reaches no other file; the Python one its
      // test, which uses build, a name only it declares.
      {"find_uses", R"j({"name":"add","path":"native/index.cc","only_this_declaration":true})j",
       R"j({"complete":true,"declared_in":"native/index.cc","files":1,"files_counted":1,"files_shown":1,"name":"add","summary":"1 use in 1 file, all shown","uses":[{"line":4,"path":"native/index.cc","text":"void Index::add() {"}],"uses_total":1})j"},
      {"find_uses", R"j({"name":"add","path":"src/index.py","only_this_declaration":true})j",
       R"j({"complete":true,"declared_in":"src/index.py","files":2,"files_counted":2,"files_shown":2,"name":"add","summary":"3 uses in 2 files, all shown","uses":[{"line":4,"path":"src/index.py","text":"def add(self, key):"},{"line":10,"path":"src/index.py","text":"idx.add(\"add\")"},{"line":4,"path":"tests/test_index.py","text":"build().add(1)"}],"uses_total":3})j"},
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
      {"find_uses", R"({"name":"add","only_this_declaration":true})",
       "error: only_this_declaration needs path: the file declaring the name you mean"},
      {"find_uses", R"({"name":"put","path":"src/index.py","only_this_declaration":true})",
       "error: src/index.py declares no put"},
      {"find_uses", R"({"name":"add","only_this_declaration":"yes"})",
       "error: invalid only_this_declaration: expected true or false"},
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
  // A file too large for a call to parse, whose uses the index keeps.
  std::string bundle;
  for (int i = 0; bundle.size() <= kUseParseBound; ++i) {
    bundle += "function f";
    bundle += std::to_string(i);
    bundle += "(a) { return add(a) + \"add\"; } // add\n";
  }
  tree.write("web/bundle.js", bundle);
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
      {"find_uses", R"("name":"add","path":"web/bundle.js")"},
  };
  for (const auto& c : calls) {
    for (std::uint64_t budget : {70, 90, 120, 200, 400, 6000}) {
      const std::string arguments = "{" + c.arguments + ",\"budget\":" + std::to_string(budget) + "}";
      const std::string answer = call(cached, tree, c.tool, arguments);
      EXPECT_LE(answer.size(), 4 * budget) << c.tool << " " << arguments << "\n" << answer;
      EXPECT_EQ(call(plain, tree, c.tool, arguments), answer) << c.tool << " " << arguments;
    }
  }
  // The bundle's uses are listed, each line once, none from its comments or
  // strings.
  const std::string whole = call(plain, tree, "find_uses", R"({"name":"add","path":"web/bundle.js","budget":"1000000k"})");
  EXPECT_EQ(whole.find("not_read"), std::string::npos) << whole.substr(0, 400);
  const std::size_t bundle_lines = static_cast<std::size_t>(std::count(bundle.begin(), bundle.end(), '\n'));
  std::size_t listed = 0;
  for (std::size_t at = whole.find("\"path\":\"web/bundle.js\""); at != std::string::npos;
       at = whole.find("\"path\":\"web/bundle.js\"", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, bundle_lines) << whole.substr(0, 600);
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

namespace brevlo {
namespace {

// Two modules of one name declare render: a file reaches one by its quoted
// path with the directory, by a name only that module declares, or by lying
// below it; a file of another language reaches neither.
TEST(NavigationTools, UsesThatCanMeanOneOfTwoNamesakes) {
  TempTree tree;
  tree.write("lib/a/widget.ts", "export function render() {}\nexport function aOnly() {}\n");
  tree.write("lib/b/widget.ts", "export function render() {}\n");
  tree.write("app/one.ts", "import { render } from '../lib/a/widget';\nrender();\n");
  tree.write("app/two.ts", "import { render } from '../lib/b/widget';\nrender();\n");
  tree.write("app/three.ts", "import { aOnly, render } from '../lib';\naOnly();\nrender();\n");
  tree.write("lib/a/inner/use.ts", "render();\n");
  tree.write("tools/gen.py", "render()\n");
  ServerSession session;
  const auto used_in = [&](const std::string& arguments) {
    Result<JsonValue> answer = parse_json_value(call(session, tree, "find_uses", arguments));
    EXPECT_TRUE(answer.ok()) << arguments;
    std::string paths;
    for (const JsonValue& use : answer->as_object().find("uses")->as_array()) {
      const std::string path = use.as_object().find("path")->as_string() + " ";
      if (!paths.ends_with(path)) paths += path;
    }
    return paths;
  };
  EXPECT_EQ(used_in(R"({"name":"render","path":"lib/a/widget.ts","only_this_declaration":true})"),
            "lib/a/widget.ts app/one.ts app/three.ts lib/a/inner/use.ts ");
  EXPECT_EQ(used_in(R"({"name":"render","path":"lib/b/widget.ts","only_this_declaration":true})"),
            "lib/b/widget.ts app/two.ts ");
  EXPECT_EQ(used_in(R"({"name":"render","path":"lib/b/widget.ts"})"),
            "lib/b/widget.ts lib/a/widget.ts app/one.ts app/three.ts app/two.ts lib/a/inner/use.ts tools/gen.py ");
}

// An answer cut by its budget still counts every use in every file, up to
// the text a call may parse; past it, the count is a floor. A file too large
// for what the bound leaves is passed over and named, and the smaller files
// after it are still read.
TEST(NavigationTools, CutAnswersCountTheUsesTheyLeaveOut) {
  TempTree tree;
  // Three tenths of what a call parses each.
  const std::uint64_t lines = kUseParseBound * 3 / 10 / 8;
  std::string many;
  for (std::uint64_t i = 0; i < lines; ++i) many += "tick();\n";
  tree.write("src/clock.ts", "export function tick() {}\n");
  for (const char* user : {"src/a.ts", "src/b.ts", "src/c.ts", "src/d.ts"}) tree.write(user, many);
  tree.write("src/small.ts", "tick();\ntick();\n");
  ServerSession session;
  const auto answer_to = [&](const std::string& arguments) {
    const std::string text = call(session, tree, "find_uses", arguments);
    Result<JsonValue> answer = parse_json_value(text);
    EXPECT_TRUE(answer.ok()) << text;
    return std::pair(text, answer ? answer->as_object() : JsonObject{});
  };
  const auto not_read = [](const JsonObject& answer) {
    std::string paths;
    if (const JsonValue* listed = answer.find("not_read")) {
      for (const JsonValue& path : listed->as_array()) paths += path.as_string() + " ";
    }
    return paths;
  };
  // The declarer first, then by path; the list fills inside src/a.ts, then
  // src/b.ts and src/c.ts are counted, src/d.ts is past what a call parses,
  // src/small.ts is not.
  const auto [cut, fields] = answer_to(R"({"name":"tick","path":"src/clock.ts","budget":300})");
  EXPECT_LE(cut.size(), 4u * 300);
  EXPECT_EQ(fields.find("files")->as_unsigned(), 6u);
  EXPECT_EQ(fields.find("files_shown")->as_unsigned(), 1u) << cut;
  EXPECT_FALSE(fields.find("complete")->as_bool());
  EXPECT_EQ(fields.find("files_counted")->as_unsigned(), 5u) << cut;
  EXPECT_EQ(fields.find("uses_total")->as_unsigned(), 1 + 3 * lines + 2) << cut;
  EXPECT_EQ(not_read(fields), "src/d.ts ") << cut;
  EXPECT_TRUE(fields.find("summary")->as_string().ends_with("; at least " + std::to_string(1 + 3 * lines + 2) +
                                                            " uses (counted in 5 of the 6 files)"))
      << cut;
  // With less text to count, the count is whole.
  tree.write("src/b.ts", "tick();\n");
  tree.write("src/c.ts", "tick();\n");
  tree.write("src/d.ts", "tick();\n");
  const auto [after, recounted] = answer_to(R"({"name":"tick","path":"src/clock.ts","budget":300})");
  EXPECT_EQ(recounted.find("files_counted")->as_unsigned(), 6u) << after;
  EXPECT_EQ(recounted.find("uses_total")->as_unsigned(), 1 + lines + 3 + 2) << after;
  EXPECT_EQ(not_read(recounted), "") << after;
  EXPECT_TRUE(recounted.find("summary")->as_string().ends_with("; " + std::to_string(1 + lines + 5) + " uses in all"))
      << after;
  // Past what a call parses, the list leaves out the files passed over.
  for (const char* user : {"src/b.ts", "src/c.ts", "src/d.ts"}) tree.write(user, many);
  const auto [short_list, stopped] = answer_to(R"({"name":"tick","path":"src/clock.ts","budget":"1000000k"})");
  EXPECT_EQ(stopped.find("files_shown")->as_unsigned(), 5u) << short_list.substr(0, 400);
  EXPECT_EQ(stopped.find("files_counted")->as_unsigned(), 5u);
  EXPECT_EQ(stopped.find("uses")->as_array().size(), 1 + 3 * lines + 2);
  EXPECT_FALSE(stopped.find("complete")->as_bool());
  // A declarer larger than the whole bound is never parsed: its lines come
  // from the index, and its users are read.
  tree.write("src/clock.ts", "export function tick() {}\n" + many + many + many + many);
  for (const char* user : {"src/a.ts", "src/b.ts", "src/c.ts", "src/d.ts"}) tree.write(user, "tick();\n");
  const auto [large, passed] = answer_to(R"({"name":"tick","path":"src/clock.ts","budget":300})");
  EXPECT_EQ(not_read(passed), "") << large.substr(0, 400);
  EXPECT_EQ(passed.find("files_counted")->as_unsigned(), 6u) << large.substr(0, 400);
  EXPECT_EQ(passed.find("uses_total")->as_unsigned(), 1 + 4 * lines + 4 + 2) << large.substr(0, 400);
  EXPECT_EQ(passed.find("uses")->as_array().at(0).as_object().find("text")->as_string(), "export function tick() {}");
  EXPECT_EQ(passed.find("uses")->as_array().at(1).as_object().find("text")->as_string(), "tick();");
}

// The lines of a file too large to parse when asked are read from the line
// starts the index keeps, and show as the lines of a whole read show: lines
// indented, ending in blanks or a carriage return, longer than what is shown
// (by blanks or by code), with characters of several bytes, far past any
// kept start.
TEST(NavigationTools, ABundlesLinesShowAsAWholeReadShowsThem) {
  TempTree tree;
  std::string text;
  for (int i = 0; text.size() <= 2 * kUseParseBound; ++i) {
    switch (i % 7) {
      case 0: text += "add(0);\n"; break;
      case 1: text += "    \tadd(1);   \t\r\n"; break;
      case 2: text += std::string(300, ' ') + "add(2); // " + std::string(400, 'c') + "\n"; break;
      case 3: text += "var v = [" + std::string(20'000, '1') + "]; add(3);\n"; break;
      case 4: text += "add(4);" + std::string(300, ' ') + "\n"; break;
      case 5: text += "add(5);" + std::string(150, ' ') + "x;\n"; break;
      case 6:
        text += "add(6); // ";
        for (int c = 0; c < 100; ++c) text += "é";
        text += "\n";
        break;
    }
  }
  tree.write("lib/bundle.js", text);
  ServerSession session;
  Result<JsonValue> answer =
      parse_json_value(call(session, tree, "find_uses", R"({"name":"add","path":"lib/bundle.js","budget":"1000000k"})"));
  ASSERT_TRUE(answer.ok());
  const JsonArray& uses = answer->as_object().find("uses")->as_array();
  EXPECT_EQ(uses.size(), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  LineTexts whole(text);
  for (const JsonValue& use : uses) {
    const std::uint64_t line = use.as_object().find("line")->as_unsigned();
    // 160 bytes: as find_uses shows a line.
    EXPECT_EQ(use.as_object().find("text")->as_string(), whole.text_of(line, 160)) << "line " << line;
  }
}

// In a repository, a file's strongest co-change partners are related with
// the commits that changed both (the first commit compares with nothing);
// not when the server reads no history.
TEST(NavigationTools, RelatedFilesHoldWhatChangedTogether) {
  if (!testing::GitRepository::git_installed()) GTEST_SKIP() << "git is not installed";
  TempTree tree;
  testing::GitRepository repository(tree, "r");
  testing::make_partner_project(tree, repository);
  const auto related = [&](std::optional<bool> history) {
    ServerOptions options;
    options.history = history;
    ServerSession session(options);
    return call(session, tree, "related_files", R"({"path":"src/focus.py","root":")" + tree.path("r") + R"("})");
  };
  const std::string with_history = related(std::nullopt);
  EXPECT_NE(with_history.find(R"({"path":"src/partner.py","reasons":[{"commits":2,"reason":"changed together","weight":2.0}]})"),
            std::string::npos)
      << with_history;
  EXPECT_EQ(with_history.find(R"("commits")"), with_history.rfind(R"("commits")")) << with_history;
  const std::string without = related(false);
  EXPECT_EQ(without.find("src/partner.py"), std::string::npos) << without;
  EXPECT_NE(without.find("src/user1.py"), std::string::npos) << without;
}

}  // namespace
}  // namespace brevlo

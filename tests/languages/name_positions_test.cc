// Lines where a text uses a name in code, in each language: comments and
// strings that spell the name are never uses.
#include "languages/name_positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevlo {
namespace {

TEST(LinesUsingName, CodeOnlyInEveryLanguage) {
  const struct {
    const char* what;
    Language language;
    std::string text;
    std::string name;
    // Line numbers count from 1, in ascending order. Declarations are included along with calls,
    // so a function's own line is in its list.
    std::vector<std::uint64_t> lines;
  } rows[] = {
      {"TypeScript: a declaration, a call, a property; a comment and a template string's text", Language::TypeScript,
       "function put() {}\n// put\nput();\nconst s = `put ${put}`;\nobj.put = 1;\n", "put", {1, 3, 4, 5}},
      {"TSX: text between tags is not code", Language::Tsx, "const a = <b>put</b>;\nput();\n", "put", {2}},
      {"Python: a docstring and a comment", Language::Python,
       "def put():\n    \"\"\"put here\"\"\"\n    # put\n    return put\n", "put", {1, 4}},
      {"Rust: a doc comment, a string, a method call", Language::Rust,
       "/// put\nfn put() {}\nfn f() { let s = \"put\"; x.put(); }\n", "put", {2, 3}},
      {"Go: a receiver's method and a call", Language::Go,
       "package p\n// put\nfunc (s *S) put() {}\nfunc f(s *S) { s.put() }\n", "put", {3, 4}},
      {"Java: a block comment, a string", Language::Java,
       "class A {\n  /* put */ void put() {}\n  String s = \"put\";\n  void f() { put(); }\n}\n", "put", {2, 4}},
      {"C: a function and its call", Language::C, "void put(void) {}\n/* put */\nint main(void) { put(); }\n", "put",
       {1, 3}},
      {"C++: a qualified name", Language::Cpp, "void A::put() {}\n// put\nvoid f() { a.put(); }\n", "put", {1, 3}},
      {"C#: a string", Language::CSharp, "class A {\n  void Put() {}\n  string s = \"Put\";\n}\n", "Put", {2}},
      {"Ruby: a method and a call", Language::Ruby, "def put\nend\n# put\nx.put\n", "put", {1, 4}},
      {"PHP: a method and a call, not a variable of the name", Language::Php,
       "<?php\nfunction put() {}\n// put\n$x->put();\n$put = 1;\n", "put", {2, 4}},
      {"a longer name holding the name is not a use", Language::Python, "put_all()\noutput = 1\n", "put", {}},
      {"a text without the name is not parsed", Language::Python, "x = 1\n", "put", {}},
      {"no name", Language::Python, "put = 1\n", "", {}},
  };
  // An empty name must give an empty list, not a match at each position. `what` names the failing
  // row, since several share a language.
  for (const auto& row : rows) {
    EXPECT_EQ(lines_using_name(row.text, row.language, row.name), row.lines) << row.what;
  }
}

}  // namespace
}  // namespace brevlo

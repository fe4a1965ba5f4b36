#include "languages/symbol_extractor.h"

#include <gtest/gtest.h>

#include "languages/name_positions.h"

#include <cctype>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace brevlo {

void PrintTo(const SymbolEntry& entry, std::ostream* out) {
  *out << "{" << entry.name << ", " << symbol_kind_text(entry.kind) << ", line " << entry.line << ", "
       << (entry.signature ? "\"" + *entry.signature + "\"" : std::string("no signature")) << "}";
}

namespace {

constexpr SymbolKind kClass = SymbolKind::Class;
constexpr SymbolKind kFunction = SymbolKind::Function;
constexpr SymbolKind kMethod = SymbolKind::Method;
constexpr SymbolKind kInterface = SymbolKind::Interface;
constexpr SymbolKind kType = SymbolKind::Type;

struct Case {
  const char* what;
  Language language;
  std::string text;
  std::vector<SymbolEntry> symbols;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(extract_symbols(c.text, c.language), c.symbols) << c.what;
  }
}

TEST(ExtractSymbols, EmptyTextGivesNothing) {
  for (Language language : {Language::TypeScript, Language::Tsx, Language::Python, Language::Rust}) {
    EXPECT_TRUE(extract_symbols("", language).empty()) << static_cast<int>(language);
  }
}

TEST(ExtractSymbols, TypeScriptDeclarations) {
  expect_cases({
      {"one-line function", Language::TypeScript, "function f(a: number) { return a; }",
       {{"f", kFunction, 1, "function f(a: number) { return a; }"}}},
      {"method inside a class", Language::TypeScript,
       "// header\n\nclass Point {\n  x = 0;\n  norm(): number {\n    return 0;\n  }\n}\n",
       {{"Point", kClass, 3, "class Point {"}, {"norm", kMethod, 5, "norm(): number {"}}},
      {"method in an object literal", Language::TypeScript, "const o = {\n  run() {\n    return 1;\n  },\n};\n",
       {{"run", kMethod, 2, "run() {"}}},
      {"interface and type alias", Language::TypeScript,
       "interface Shape {\n  area(): number;\n}\ntype Id = string;\n",
       {{"Shape", kInterface, 1, "interface Shape {"}, {"Id", kType, 4, "type Id = string;"}}},
      {"const arrow and function expression in one statement", Language::TypeScript,
       "const a = () => 1, n = 2, b = function () {\n  return 2;\n};\n",
       {{"a", kFunction, 1, "const a = () => 1, n = 2, b = function () {"},
        {"b", kFunction, 1, "const a = () => 1, n = 2, b = function () {"}}},
      {"let arrow", Language::TypeScript, "  let g = async (x) => x;",
       {{"g", kFunction, 1, "let g = async (x) => x;"}}},
      {"exported declarations leave the keyword out", Language::TypeScript,
       "export function handler(req) {\n  return req;\n}\nexport const h = () => 0;\n",
       {{"handler", kFunction, 1, "function handler(req) {"}, {"h", kFunction, 4, "const h = () => 0;"}}},
      {"nested function", Language::TypeScript, "function outer() {\n  function inner() {}\n}\n",
       {{"outer", kFunction, 1, "function outer() {"}, {"inner", kFunction, 2, "function inner() {}"}}},
      {"enum, abstract class, var arrow and generator have no symbol of their own", Language::TypeScript,
       "enum Color { Red }\nabstract class Base {\n  run() { return 1; }\n  abstract stop(): void;\n}\n"
       "var v = () => 1;\nfunction* gen() { yield 1; }\n",
       {{"run", kMethod, 3, "run() { return 1; }"}}},
      {"tsx grammar takes the same query", Language::Tsx,
       "export default function App() {\n  return <div className=\"a\">hi</div>;\n}\nclass Box {}\n",
       {{"App", kFunction, 1, "function App() {"}, {"Box", kClass, 4, "class Box {}"}}},
  });
}

TEST(ExtractSymbols, PythonDeclarations) {
  expect_cases({
      {"class with a method, and a function", Language::Python,
       "class A:\n    def m(self):\n        pass\n\ndef top():\n    pass\n",
       {{"A", kClass, 1, "class A:"}, {"m", kFunction, 2, "def m(self):"}, {"top", kFunction, 5, "def top():"}}},
      {"decorated function starts at its def line", Language::Python,
       "@decorator\n@other(1)\ndef f(x):\n    return x\n", {{"f", kFunction, 3, "def f(x):"}}},
      {"async function", Language::Python, "async def go():\n    pass\n",
       {{"go", kFunction, 1, "async def go():"}}},
      {"module-level assignment", Language::Python, "x = lambda: 1\nY = 2\n", {}},
  });
}

TEST(ExtractSymbols, RustDeclarations) {
  expect_cases({
      {"struct, enum, and functions inside impl, mod and trait", Language::Rust,
       "struct Point { x: i32 }\nenum E { A, B }\nimpl Point {\n    fn new() -> Self { todo!() }\n}\n"
       "mod inner {\n    fn helper() {}\n}\ntrait T { fn required(&self); fn provided(&self) {} }\n"
       "const C: i32 = 1;\ntype Alias = i32;\n",
       {{"Point", kClass, 1, "struct Point { x: i32 }"},
        {"E", kType, 2, "enum E { A, B }"},
        {"new", kFunction, 4, "fn new() -> Self { todo!() }"},
        {"helper", kFunction, 7, "fn helper() {}"},
        {"provided", kFunction, 9, "fn provided(&self) {}"}}},
      {"visibility is part of the item", Language::Rust, "pub(crate) fn run() {}\n",
       {{"run", kFunction, 1, "pub(crate) fn run() {}"}}},
  });
}

TEST(ExtractSymbols, LinesAndSignatures) {
  const std::string long_body(6000, 'x');
  expect_cases({
      {"blank first line counts", Language::TypeScript, "\nfunction g() {}\n",
       {{"g", kFunction, 2, "function g() {}"}}},
      {"CRLF line ends", Language::TypeScript, "class A {\r\n  m() {}\r\n}\r\nfunction f() {\r\n}\r\n",
       {{"A", kClass, 1, "class A {"}, {"m", kMethod, 2, "m() {}"}, {"f", kFunction, 4, "function f() {"}}},
      {"a lone carriage return does not start a line", Language::Python, "x = 1\rdef f():\n    pass\n",
       {{"f", kFunction, 1, "def f():"}}},
      {"parameter list broken after the parenthesis", Language::TypeScript,
       "function wide(\n  a: string,\n  b: number,\n) {}\n", {{"wide", kFunction, 1, "function wide("}}},
      {"Unicode white space trimmed at the ends only", Language::Rust,
       "fn f() { // a\xC2\xA0" "b\xC2\xA0\xE3\x80\x80\t\n}\n", {{"f", kFunction, 1, "fn f() { // a\xC2\xA0" "b"}}},
      {"Unicode white space before a line feed in Python", Language::Python,
       "def f():  # note\xE2\x80\xAF\r\n    pass\r\n", {{"f", kFunction, 1, "def f():  # note"}}},
      {"very long first line kept whole", Language::TypeScript,
       "function f() { return \"" + long_body + "\"; }\n",
       {{"f", kFunction, 1, "function f() { return \"" + long_body + "\"; }"}}},
      {"names are kept as written", Language::TypeScript, "function caf\xC3\xA9\xE6\x97\xA5() {}",
       {{"caf\xC3\xA9\xE6\x97\xA5", kFunction, 1, "function caf\xC3\xA9\xE6\x97\xA5() {}"}}},
  });
}

TEST(ExtractSymbols, OrderIsLineThenNameBytes) {
  expect_cases({
      {"b and a on one line", Language::TypeScript, "function b() {} function a() {}",
       {{"a", kFunction, 1, "function a() {}"}, {"b", kFunction, 1, "function b() {}"}}},
      {"a prefix sorts first and upper case before lower", Language::Rust,
       "fn ab() {} fn a() {} fn B() {}\nfn z() {}",
       {{"B", kFunction, 1, "fn B() {}"}, {"a", kFunction, 1, "fn a() {}"}, {"ab", kFunction, 1, "fn ab() {}"},
        {"z", kFunction, 2, "fn z() {}"}}},
      {"same name on one line keeps match order", Language::TypeScript, "function f(b) {} function f(a) {}",
       {{"f", kFunction, 1, "function f(b) {}"}, {"f", kFunction, 1, "function f(a) {}"}}},
      {"a later line never comes first", Language::Python, "def z():\n    def a():\n        pass\n",
       {{"z", kFunction, 1, "def z():"}, {"a", kFunction, 2, "def a():"}}},
  });
}

TEST(ExtractSymbols, InvalidSyntaxStillYieldsWhatMatches) {
  expect_cases({
      {"stray brackets between declarations", Language::TypeScript,
       "function ok() {}\n)))(((\nclass C {}\n", {{"ok", kFunction, 1, "function ok() {}"}}},
      {"unfinished Python", Language::Python, "def good():\n    pass\n\ndef bad(:\n",
       {{"good", kFunction, 1, "def good():"}, {"bad", kFunction, 4, "def bad(:"}}},
      {"unbalanced attribute in Rust", Language::Rust, "fn fine() {}\n#![[[\n", {{"fine", kFunction, 1, "fn fine() {}"}}},
  });
}

TEST(ExtractSymbols, JsxInAJavaScriptFileGoesThroughTheTypeScriptGrammar) {
  // The TypeScript grammar reads the element as a type assertion and loses
  // its footing until the end of the text; the TSX grammar would not.
  ASSERT_EQ(language_for_path("src/App.js"), Language::TypeScript);
  const std::string text = "const B = () => <span>{a}</span>;\nfunction after() {}\n";
  const SymbolEntry b{"B", kFunction, 1, "const B = () => <span>{a}</span>;"};
  const SymbolEntry after{"after", kFunction, 2, "function after() {}"};
  EXPECT_EQ(extract_symbols(text, Language::TypeScript), std::vector<SymbolEntry>{b});
  EXPECT_EQ(extract_symbols(text, Language::Tsx), (std::vector<SymbolEntry>{b, after}));
}

TEST(SymbolExtractor, ReusedExtractorMatchesFreshExtraction) {
  const std::vector<std::pair<Language, std::string>> texts = {
      {Language::TypeScript, "class A {\n  m() {}\n}\nconst f = () => 1;\n"},
      {Language::Python, "class P:\n    def m(self): pass\n"},
      {Language::Rust, "struct S;\nimpl S { fn go(&self) {} }\n"},
      {Language::Tsx, "const C = () => <b>{1}</b>;\ninterface Props { a: string }\n"},
      {Language::TypeScript, ""},
      {Language::TypeScript, "function broken( {\nfunction fine() {}\n"},
      {Language::Rust, "enum E { A }\nfn main() {}\n"},
      {Language::Python, "@d\ndef f():\n    pass\n"},
      {Language::Tsx, "type T = number;\nfunction g() { return <i/>; }\n"},
      {Language::TypeScript, "class A {\n  m() {}\n}\nconst f = () => 1;\n"},
  };
  SymbolExtractor extractor;
  for (int round = 0; round < 2; ++round) {
    for (const auto& [language, text] : texts) {
      std::vector<SymbolEntry> fresh = extract_symbols(text, language);
      EXPECT_EQ(extractor.extract(text, language), fresh) << "round " << round << ": " << text;
      if (!text.empty() && text.find("broken") == std::string::npos) {
        EXPECT_FALSE(fresh.empty()) << text;
      }
    }
  }
}

// The Python grammar's scanner remembers whether it is inside an f-string and
// does not forget it when a parser starts on a new text: a text that ends in an
// open f-string must not change what the next text on the same parser yields.
TEST(SymbolExtractor, ATextEndingInsideAnFStringDoesNotLeakIntoTheNext) {
  const std::string next = "class C:\n    def m(self):\n        pass\n";
  const std::vector<SymbolEntry> fresh = extract_symbols(next, Language::Python);
  ASSERT_FALSE(fresh.empty());
  for (const char* open : {"f\"{", "x = f'{a", "f\"\"\"{\n", "def g():\n    return f'{x:{"}) {
    SymbolExtractor extractor;
    (void)extractor.extract(open, Language::Python);
    EXPECT_EQ(extractor.extract(next, Language::Python), fresh) << open;
  }
}

std::vector<NameId> name_ids(const std::vector<std::string>& names) {
  std::vector<NameId> ids;
  for (const std::string& name : names) ids.push_back(name_id(name));
  keep_distinct(ids);
  return ids;
}

// The names each text uses: names in code, whatever their role, and nothing
// from comments, strings or keywords.
TEST(GatherUses, NamesInCodeOnly) {
  struct UsesCase {
    const char* what;
    Language language;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"empty", Language::TypeScript, "", {}},
      {"calls, members, types and declared names", Language::TypeScript,
       "function load(id: UserId): Store { return cache.get(id); }\n", {"load", "id", "UserId", "Store", "cache", "get"}},
      {"comments and strings name nothing", Language::TypeScript,
       "// formatDate is old\n/* parseBudget */ const s = 'renderMap' + \"Helper\";\n", {"s"}},
      {"keywords are not names", Language::TypeScript,
       "for (const item of items) { if (item && !item.done) { return null; } }\nexport default this;\n",
       {"item", "items", "done"}},
      {"a template's substitutions are code, its text is not", Language::TypeScript,
       "const t = `total ${count} of pages`;\n", {"t", "count"}},
      {"shorthand properties, patterns and private fields", Language::TypeScript,
       "class A { #secret = 1; read() { const { depth } = opts; return { depth, x: this.#secret }; } }\n",
       {"A", "#secret", "read", "depth", "opts", "x"}},
      {"labels name nothing", Language::TypeScript, "outer: for (;;) { break outer; }\n", {}},
      {"JSX tags and attributes", Language::Tsx, "const v = <Panel title={name} />;\n",
       {"v", "Panel", "title", "name"}},
      {"Python: keywords, comments, docstrings and strings", Language::Python,
       "def run(job):\n    \"\"\"Calls schedule_later.\"\"\"\n    # retry_all\n    if job is not None and ready(job):\n"
       "        return 'queue_name'\n",
       {"run", "job", "ready"}},
      {"Python: an f-string's fields are code", Language::Python, "msg = f\"{user.name} left\"\n",
       {"msg", "user", "name"}},
      {"Rust: paths, fields, types and macro arguments", Language::Rust,
       "fn main() { let c = Config::load(); println!(\"{}\", c.depth); Point { x } }\n",
       {"main", "c", "Config", "load", "println", "depth", "Point", "x"}},
      {"Rust: comments and strings name nothing", Language::Rust,
       "// parse_all\nfn f() -> &'static str { \"render_map\" }\n", {"f", "static"}},
      {"Rust: lint and cfg attributes name nothing of the project", Language::Rust,
       "#![deny(unsafe_code)]\n#[allow(clippy::too_many_arguments)]\n#[cfg(test)]\nfn f() { allow(cfg) }\n",
       {"f", "allow", "cfg"}},
      {"Rust: a tool's attribute names nothing either", Language::Rust, "#[rustfmt::skip]\nfn f() {}\n", {"f"}},
      {"Rust: derive names traits", Language::Rust, "#[derive(Debug, Clone)]\nstruct S;\n",
       {"derive", "Debug", "Clone", "S"}},
      {"Rust: other attributes are uses, a crate's `test` among them", Language::Rust,
       "#[tokio::test]\n#[serde(rename_all = \"x\")]\nasync fn f() {}\n",
       {"tokio", "test", "serde", "rename_all", "f"}},
      {"Python: a __future__ import turns on a feature", Language::Python,
       "from __future__ import annotations\nfrom __future__ import (division, generators)\nfrom typing import Any\n",
       {"typing", "Any"}},
  };
  SymbolExtractor extractor;
  for (const UsesCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ExtractedText extracted = extractor.extract(c.text, c.language, Gathering{.uses = true});
    EXPECT_EQ(extracted.uses.names, name_ids(c.names));
    EXPECT_EQ(extracted.symbols, extract_symbols(c.text, c.language));
    EXPECT_TRUE(extractor.extract(c.text, c.language, Gathering{}).uses.names.empty());
  }
}

// Gathering uses runs the declaration patterns in the same query: the
// symbols must be those that extraction alone gives, whichever ran first.
TEST(GatherUses, SymbolsAreThoseOfExtractionAlone) {
  const std::vector<std::pair<Language, std::string>> texts = {
      {Language::TypeScript, "class A {\n  m() { return helper(); }\n}\nconst f = () => 1;\nfunction g() {}\n"},
      {Language::Tsx, "const C = () => <b>{1}</b>;\ninterface Props { a: string }\ntype T = Props;\n"},
      {Language::Python, "class P:\n    def m(self): return other()\n@d\ndef f():\n    pass\n"},
      {Language::Rust, "struct S;\nenum E { A }\nimpl S { fn go(&self) { go2() } }\nfn main() {}\n"},
      {Language::TypeScript, "function broken( {\nfunction fine() { use(x) }\n"},
  };
  SymbolExtractor with_uses;
  SymbolExtractor alone;
  for (const auto& [language, text] : texts) {
    SCOPED_TRACE(text);
    const ExtractedText extracted = with_uses.extract(text, language, Gathering{.uses = true});
    EXPECT_FALSE(extracted.symbols.empty());
    EXPECT_EQ(extracted.symbols, alone.extract(text, language));
    EXPECT_FALSE(extracted.uses.names.empty());
  }
}

// Every row's name node types exist in its grammar: a type it lacks would
// stop the process when the query is compiled.
TEST(GatherUses, EveryLanguageRowCompiles) {
  SymbolExtractor extractor;
  for (const LanguageRow& row : language_rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(row.name_node_types.empty());
    EXPECT_TRUE(extractor.extract("", row.language, Gathering{.uses = true}).uses.names.empty());
  }
}

TEST(GatherUses, MachineMadeTextIsNoted) {
  SymbolExtractor extractor;
  const ExtractedText generated =
      extractor.extract("// @generated\nexport function f() {}\n", Language::TypeScript, Gathering{.uses = true});
  EXPECT_TRUE(generated.uses.generated);
  EXPECT_FALSE(generated.uses.minified);
  const ExtractedText plain = extractor.extract("export function f() {}\n", Language::TypeScript, Gathering{.uses = true});
  EXPECT_FALSE(plain.uses.generated);
}

// The words of a text that could be names: every run of letters, digits,
// `_`, `$` and `#` not starting with a digit, with and without a leading
// `$` or `#` (PHP's `$put` names `put`, TypeScript's `#put` itself).
std::set<std::string> words_of(std::string_view text) {
  std::set<std::string> words;
  const auto in_word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
  };
  for (std::size_t at = 0; at < text.size();) {
    if (!in_word(text[at]) || std::isdigit(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && in_word(text[end])) ++end;
    std::string_view word = text.substr(at, end - at);
    words.emplace(word);
    while (!word.empty() && (word.front() == '$' || word.front() == '#')) word.remove_prefix(1);
    if (!word.empty()) words.emplace(word);
    at = end;
  }
  return words;
}

// A minified bundle: four lines of 12 KB, each name used on several.
std::string minified_text() {
  std::string text;
  for (int line = 0; line < 4; ++line) {
    for (int i = 0; i < 300; ++i) {
      text += "function f";
      text += std::to_string(i % 50);
      text += "(a){return put(a)+o.put+\"put\"}var x";
      text += std::to_string(line);
      text += "=1;";
    }
    text += "\n";
  }
  return text;
}

// The lines a file too large to parse when asked keeps from its extraction
// are those a parse when asked finds, for every name it uses: comments,
// strings, a PHP variable, a Rust attribute and a Python __future__ import
// (which spell names that are not uses, or uses that are not the names') and
// a name on lines out of order.
TEST(GatherUses, KeptLinesAreThoseOfAParseWhenAsked) {
  const struct {
    const char* what;
    Language language;
    std::string text;
  } rows[] = {
      {"TypeScript", Language::TypeScript,
       "function put() {}\n// put\nput();\nconst s = `put ${put}`;\nobj.put = 1;\nclass A { #put = 2; m() { return "
       "this.#put + put; } }\n"},
      {"TSX", Language::Tsx, "const a = <b>put</b>;\nput();\nconst v = <Panel title={put} />;\n"},
      {"minified JavaScript (through the TypeScript grammar)", Language::TypeScript, minified_text()},
      {"Python", Language::Python,
       "from __future__ import annotations\ndef put():\n    \"\"\"put here\"\"\"\n    # put\n    return put\n"
       "annotations = put(annotations)\n"},
      {"Rust", Language::Rust,
       "#[cfg(test)]\n#[allow(dead_code)]\n/// put\nfn put() {}\nfn f() { let s = \"put\"; x.put(); cfg(); }\n"},
      {"Go", Language::Go, "package p\n// put\nfunc (s *S) put() {}\nfunc f(s *S) { s.put() }\n"},
      {"Java", Language::Java,
       "class A {\n  /* put */ void put() {}\n  String s = \"put\";\n  void f() { put(); }\n}\n"},
      {"C", Language::C, "void put(void) {}\n/* put */\nint main(void) { put(); }\n"},
      {"C++", Language::Cpp, "void A::put() {}\n// put\nvoid f() { a.put(); }\n"},
      {"C#", Language::CSharp, "class A {\n  void Put() {}\n  string s = \"Put\";\n}\n"},
      {"Ruby", Language::Ruby, "def put\nend\n# put\nx.put\n"},
      {"PHP", Language::Php, "<?php\nfunction put() {}\n// put\n$x->put();\n$put = 1;\n$only = 2;\n"},
  };
  SymbolExtractor extractor;
  extractor.keep_lines_above(0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const ExtractedText extracted = extractor.extract(row.text, row.language, Gathering{.uses = true});
    ASSERT_TRUE(extracted.uses.lines.kept());
    const std::vector<NameId>& names = extracted.uses.names;
    std::size_t checked = 0;
    for (const std::string& word : words_of(row.text)) {
      const auto at = std::lower_bound(names.begin(), names.end(), name_id(word));
      if (at == names.end() || *at != name_id(word)) continue;
      EXPECT_EQ(extracted.uses.lines.lines_of(static_cast<std::size_t>(at - names.begin())),
                lines_using_name(row.text, row.language, word))
          << word;
      ++checked;
    }
    // Every name the file uses is one of its words.
    EXPECT_EQ(checked, names.size());
  }
}

// Lines are kept only for texts whose parse costs more than the tools parse
// in one call, and only when uses are gathered.
TEST(GatherUses, LinesAreKeptForTextsTooLargeToParseWhenAsked) {
  std::string large;
  while (large.size() <= kUseParseBound) large += "function put(a) { return other(a); }\n";
  const std::string minified = minified_text();
  ASSERT_LE(minified.size(), kUseParseBound);
  const struct {
    const char* what;
    std::string text;
    Gathering gathering;
    bool kept;
  } rows[] = {
      {"a small text", "put(1);\n", Gathering{.uses = true}, false},
      {"a text past the bound", large, Gathering{.uses = true}, true},
      {"minified text whose cost is past the bound", minified, Gathering{.uses = true}, true},
      {"no uses gathered", large, Gathering{}, false},
  };
  SymbolExtractor extractor;
  for (const auto& row : rows) {
    const ExtractedText extracted = extractor.extract(row.text, Language::TypeScript, row.gathering);
    EXPECT_EQ(extracted.uses.lines.kept(), row.kept) << row.what;
  }
  // After a text that kept them, a small one keeps none.
  EXPECT_FALSE(extractor.extract("put(1);\n", Language::TypeScript, Gathering{.uses = true}).uses.lines.kept());
}

}  // namespace
}  // namespace brevlo

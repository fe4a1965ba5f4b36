/*
 * Checks the wrappers around tree-sitter's parser, query, tree and cursor objects against real
 * grammars. A language value selects a grammar and a query text; the grammar makes a parser and
 * compiles the text into a query, whose patterns, captures and #any-of? tests are then inspected
 * or run over parsed source. Bad queries and a refused grammar end the process, so those tests run
 * the failing call in a child process and match its message, while a text that is too long comes
 * back as a null tree.
 */
#include "languages/tree_sitter_handles.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include "languages/language.h"

namespace brevlo {
namespace {

TEST(TreeSitterHandles, EveryGrammarLoadsAndItsQueryCompiles) {
  struct Case {
    Language language;
    std::uint32_t patterns;
  } cases[] = {
      {Language::TypeScript, 6},
      {Language::Tsx, 6},
      {Language::Python, 2},
      {Language::Rust, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.language));
    const TSLanguage* grammar = grammar_for_language(c.language);
    ParserPtr parser = new_parser(grammar);
    ASSERT_NE(parser, nullptr);
    QueryPtr query = compile_query(grammar, query_for_language(c.language));
    // ASSERT rather than EXPECT, because the lines below hand the pointer to the runtime and must
    // not be reached with null.
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(ts_query_pattern_count(query.get()), c.patterns);
    // The runtime counts distinct capture names over the whole query, so six patterns that share
    // @name and @item still give 2.
    EXPECT_EQ(ts_query_capture_count(query.get()), 2u);
    EXPECT_TRUE(capture_id(query.get(), "name").has_value());
    EXPECT_TRUE(capture_id(query.get(), "item").has_value());
    // A mere prefix of "name" must not be found: the lookup has to compare whole names.
    EXPECT_FALSE(capture_id(query.get(), "nam").has_value());
  }
}

TEST(TreeSitterHandles, GrammarsAreDistinct) {
  // A swapped entry function would parse JSX as TypeScript or the reverse.
  EXPECT_NE(grammar_for_language(Language::TypeScript), grammar_for_language(Language::Tsx));
  EXPECT_NE(grammar_for_language(Language::Python), grammar_for_language(Language::Rust));
}

TEST(TreeSitterHandlesDeathTest, QueryThatDoesNotCompileStopsTheProcess) {
  struct Case {
    const char* query;
    const char* message;
  } cases[] = {
      {"(struct_item) @item\n  (no_such_node) @name",
       "^failed to compile query: row 1, column 3, offset 23, message \"no_such_node\", kind NodeType\n"},
      {"(function_item nope: (identifier) @name) @item",
       "^failed to compile query: row 0, column 15, offset 15, message \"nope\", kind Field\n"},
      {"(function_item name: (identifier) @name",
       "^failed to compile query: row 0, column 39, offset 39, message \"unexpected end of query\", kind Syntax\n"},
  };
  const TSLanguage* rust = grammar_for_language(Language::Rust);
  for (const Case& c : cases) {
    EXPECT_DEATH(compile_query(rust, c.query), c.message) << c.query;
  }
}

TEST(TreeSitterHandles, AnyOfTestsArePatternsOwn) {
  const TSLanguage* rust = grammar_for_language(Language::Rust);
  QueryPtr query = compile_query(rust,
                                 "(function_item name: (identifier) @name) @item\n"
                                 "(attribute . (identifier) @path (#any-of? @path \"allow\" \"cfg\")) @skip\n");
  const std::vector<std::vector<AnyOfTest>> tests = any_of_tests(query.get());
  // The outer vector is indexed by pattern, so pattern 0 has an entry too, an empty one, although
  // it carries no test.
  ASSERT_EQ(tests.size(), 2u);
  EXPECT_TRUE(tests[0].empty());
  ASSERT_EQ(tests[1].size(), 1u);
  EXPECT_EQ(tests[1][0].capture, *capture_id(query.get(), "path"));
  EXPECT_EQ(tests[1][0].values, (std::vector<std::string_view>{"allow", "cfg"}));
  // A query without any tests gives an empty outer vector, not one empty entry for each of Rust's
  // three patterns, so check for that before indexing by pattern.
  EXPECT_TRUE(any_of_tests(compile_query(rust, query_for_language(Language::Rust)).get()).empty());

  // The attribute pattern matches every attribute; the test keeps the named ones.
  const std::string_view text = "#[allow(x)]\n#[derive(Debug)]\n#[cfg(test)]\nfn f() {}\n";
  ParserPtr parser = new_parser(rust);
  TreePtr tree = parse_text(parser.get(), text);
  QueryCursorPtr cursor(ts_query_cursor_new());
  ts_query_cursor_exec(cursor.get(), query.get(), ts_tree_root_node(tree.get()));
  const std::uint32_t skip_id = *capture_id(query.get(), "skip");
  std::vector<std::string_view> kept;
  TSQueryMatch match;
  while (ts_query_cursor_next_match(cursor.get(), &match)) {
    // Pattern 0 matches the function; tests[1] belongs to pattern 1 alone and must not be applied
    // to other matches.
    if (match.pattern_index != 1 || !passes(tests[1], match, text)) continue;
    for (std::uint16_t i = 0; i < match.capture_count; ++i) {
      const TSNode node = match.captures[i].node;
      // The match also holds @path, just the identifier. @skip spans the whole attribute without
      // its brackets: bytes 2 to 10 of the text are "allow(x)".
      if (match.captures[i].index != skip_id) continue;
      kept.push_back(text.substr(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node)));
    }
  }
  EXPECT_EQ(kept, (std::vector<std::string_view>{"allow(x)", "cfg(test)"}));
}

TEST(TreeSitterHandlesDeathTest, PredicateOtherThanAnyOfStopsTheProcess) {
  struct Case {
    const char* query;
    // The question mark is escaped because it would otherwise make the letter before it optional
    // in the regular expression.
    const char* message;
  } cases[] = {
      {"((identifier) @a (#eq? @a \"x\"))", "^unsupported query predicate: \"eq\\?\" in pattern 0\n"},
      {"(function_item) @item\n((identifier) @a (#any-of? @a @a))",
       "^unsupported query predicate: \"any-of\\?\" with a capture among its values in pattern 1\n"},
      {"((identifier) @a (#any-of? @a))", "^unsupported query predicate: \"any-of\\?\" in pattern 0\n"},
  };
  const TSLanguage* rust = grammar_for_language(Language::Rust);
  for (const Case& c : cases) {
    // Compiled outside the death check: these queries are valid to the compiler, and the exit must
    // come from any_of_tests.
    QueryPtr query = compile_query(rust, c.query);
    EXPECT_DEATH(any_of_tests(query.get()), c.message) << c.query;
  }
}

TEST(TreeSitterHandlesDeathTest, GrammarTheRuntimeRefusesStopsTheProcess) {
  // The runtime reads a grammar's ABI version first and refuses version 0
  // before looking at anything else.
  alignas(16) static const unsigned char refused[4096] = {};
  const TSLanguage* grammar = reinterpret_cast<const TSLanguage*>(refused);
  EXPECT_DEATH(new_parser(grammar),
               "^failed to load tree-sitter language: incompatible language version 0, expected 13 to 14\n");
}

TEST(TreeSitterHandles, TextBeyondThirtyTwoBitOffsetsIsNotParsed) {
  // The runtime counts bytes in 32 bits and would parse such a text's length
  // modulo 2^32. The pages are reserved, never touched: the length alone must
  // turn the text away.
  const std::size_t length = (std::size_t{1} << 32) + 16;
  void* pages = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) GTEST_SKIP() << "cannot reserve 4 GiB of address space";
  ParserPtr parser = new_parser(grammar_for_language(Language::Rust));
  EXPECT_EQ(parse_text(parser.get(), std::string_view(static_cast<const char*>(pages), length)), nullptr);
  // The parser is still good for the next text.
  EXPECT_NE(parse_text(parser.get(), "fn f() {}"), nullptr);
  // The text only borrows the pages, so they are unmapped after the parse. The checks above are
  // EXPECTs, so a failed one still gets here.
  munmap(pages, length);
}

}  // namespace
}  // namespace brevlo

/*
 * Checks how a focus, given as paths and mentioned words, becomes flags on the files of a small
 * name graph. The first two tests cover the helpers that read a file's name. The later ones build
 * a tree and its graph, let find_focus mark the files and names asked for, and hand that result to
 * focus_neighbourhood, which marks the files close to them, one set of flags per reason. Flags are
 * compared as strings of 0 and 1 whose positions are rows of the table, so the order of a table is
 * part of what it expects.
 */
#include "ranking/focus_neighbourhood.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "ranking/file_priors.h"
#include "support/ranking_tree.h"

namespace brevlo {
namespace {

using testing::RankingTree;
using testing::TreeFile;

// The key is the file's name without directory, extension and test mark, in lower case and with
// `-` and `_` dropped, so that a test and its subject meet: parser_test.go and parser.go both give
// "parser". A mark comes off only where something is left of the name: test_.py keeps "test" and
// does not count as a test.
TEST(FileSubject, TestMarksTakenOff) {
  struct Case {
    const char* path;
    const char* key;
    bool test;
  } cases[] = {
      {"src/element-at.spec.ts", "elementat", true}, {"tests/test_models.py", "models", true},
      {"pkg/parser_test.go", "parser", true},        {"pkg/parser.go", "parser", false},
      {"lib/Reference_Ranking.cc", "referenceranking", false}, {"test_.py", "test", false},
      {"spec/a_spec.rb", "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileSubject subject = file_subject(c.path);
    EXPECT_EQ(subject.key, c.key);
    EXPECT_EQ(subject.test, c.test);
  }
}

// The word ends at a separator, at the extension's dot or where a capital follows a small letter;
// leading underscores are skipped and case is kept. A run of capitals is not cut, so HTTPServer
// stays whole.
TEST(FirstWord, OfAFileName) {
  struct Case {
    const char* path;
    const char* word;
  } cases[] = {
      {"src/iterate-each-value.ts", "iterate"}, {"_model_construction.py", "model"}, {"a/modelFields.ts", "model"},
      {"HTTPServer.go", "HTTPServer"},          {"x/__init__.py", "init"},           {"Makefile", "Makefile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(first_word(c.path), c.word);
  }
}

// "1" for each node that is set, in node order.
std::string flags(const std::vector<std::uint8_t>& set) {
  std::string text;
  for (std::uint8_t f : set) text += f ? '1' : '0';
  return text;
}

// Rows 0 to 6 declare something and are the entries of tree.files. Row 7 is a node of the graph
// but no entry, and nodes without declarations come after the entries, so it has to stay last for
// these numbers to be node numbers.
const std::vector<TreeFile> kTree = {
    {"src/parse.ts", {"parseBudget"}, {"formatDate", "go"}},  // 0
    {"src/parse.test.ts", {"checks"}, {"parseBudget"}},       // 1
    {"src/format.ts", {"formatDate", "go"}, {}},              // 2
    {"src/cli.ts", {"runCli"}, {"parseBudget"}},              // 3
    {"lib/other.ts", {"other"}, {}},                          // 4
    {"src/parse-options.ts", {"options"}, {}},                // 5
    {"lib/go.ts", {"go"}, {}},                                // 6
    {"docs/build.py", {}, {"parseBudget"}},                   // 7: declares nothing
};

// A path without a file climbs until a directory holds some: lib/missing has none, so
// lib/missing/x.ts stands for lib, nodes 4 and 6. A mention can find a file by its key, as
// Parse_Options does with parse-options.ts, or a declared name. `any` tells whether something was
// found, not whether something was asked for.
TEST(FindFocus, PathsAndMentions) {
  const RankingTree tree(kTree);
  const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
  struct Case {
    const char* what;
    Focus focus;
    const char* focus_nodes;
    const char* mentioned_nodes;
    std::vector<std::string> mentioned_names;
    bool any;
  } cases[] = {
      {"nothing", {}, "00000000", "00000000", {}, false},
      {"a file", {.paths = {"src/cli.ts"}}, "00010000", "00000000", {}, true},
      {"a directory", {.paths = {"lib"}}, "00001010", "00000000", {}, true},
      {"a path of no mapped file stands for its directory", {.paths = {"lib/missing/x.ts"}}, "00001010", "00000000",
       {}, true},
      {"the root", {.paths = {""}}, "11111111", "00000000", {}, true},
      {"mentions name files and names",
       {.mentions = {"Parse_Options", "formatDate", "nothing"}}, "00000000", "00000100", {"formatDate"}, true},
      {"a mention that matches nothing", {.mentions = {"nothing"}}, "00000000", "00000000", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FocusNodes found = find_focus(tree.records, graph, c.focus);
    EXPECT_EQ(flags(found.focus), c.focus_nodes);
    EXPECT_EQ(flags(found.mentioned), c.mentioned_nodes);
    // These flags are per name of the graph, not per node. index_of gives ids.size() for a name
    // that no file declares, one past the end of this vector, so mentioned_names may list only
    // names declared in kTree.
    std::vector<std::uint8_t> names(graph.ids.size(), 0);
    for (const std::string& name : c.mentioned_names) names[graph.index_of(name_id(name))] = 1;
    EXPECT_EQ(flags(found.mentioned_name), flags(names));
    EXPECT_EQ(found.any, c.any);
  }
}

// The focus file itself is not marked near. parse.test.ts gets parse.ts as its subject and as the
// declarer of parseBudget, and parse-options.ts by the shared first word. In the last row no name
// joins lib/other.ts to another file: lib/go.ts, node 6, is near only because the prior gives it 2
// and the others 0.
TEST(FocusNeighbourhood, NearFilesAndTheRestart) {
  const RankingTree tree(kTree);
  const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
  const std::vector<double> weights = file_weights(tree.records, tree.files.size(), {});
  struct Case {
    const char* what;
    Focus focus;
    std::vector<FilePrior> priors;
    const char* near;
    const char* counterpart;
  } cases[] = {
      // parse.ts: its users (the test, cli.ts, docs/build.py), the declarer of
      // formatDate it uses (not of `go`, too short), its namesake
      // parse-options.ts; itself as a declarer of nothing it uses.
      {"a file", {.paths = {"src/parse.ts"}}, {}, "01110101", "0100000"},
      {"a test finds its subject and namesake", {.paths = {"src/parse.test.ts"}}, {}, "1000010", "1000000"},
      {"a mentioned name's declarers", {.mentions = {"other"}}, {}, "00001000", "0000000"},
      {"a near-focus prior", {.paths = {"lib/other.ts"}}, {{FilePrior::Kind::NearFocus, {0, 0, 0, 0, 0, 0, 2, 0}}},
       "00000010", "0000000"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FocusNodes found = find_focus(tree.records, graph, c.focus);
    const FocusNeighbourhood around =
        focus_neighbourhood(tree.records, tree.files.size(), graph, found, weights, c.priors);
    // near has a flag for each node, counterpart one for each entry, hence eight digits against
    // seven. A row that gives only seven digits for near says nothing about docs/build.py, the
    // eighth node.
    std::string near = flags(around.near);
    // The test of a focus names only entries: pad to compare.
    if (std::string(c.near).size() < near.size()) near = near.substr(0, std::string(c.near).size());
    EXPECT_EQ(near, c.near);
    EXPECT_EQ(flags(around.counterpart), c.counterpart);
    // The restart values share out one whole, whatever put files near, and also when a name was
    // mentioned and no path given. The tolerance is for rounding in the sum.
    EXPECT_NEAR(std::accumulate(around.restart.begin(), around.restart.end(), 0.0), 1.0, 1e-12);
  }
}

// parser/ has a single generated file, so grammar.ts gets tables.generated.ts, entry 1. lexer/ has
// five, the tokens and a to d, and lexer.ts gets none of them. Only the paths mark these files as
// generated: the fixture's own field for it is left at its default.
TEST(FocusNeighbourhood, FilesMadeByAProgramBesideTheFocus) {
  std::vector<TreeFile> table = {
      {"parser/grammar.ts", {"parseExpression"}, {}},
      {"parser/tables.generated.ts", {"actionTable"}, {}},
      {"lexer/tokens.generated.ts", {"tokenTable"}, {}},
      {"lexer/lexer.ts", {"nextToken"}, {}},
  };
  // Five generated files in one directory are a directory of them.
  for (const char* path : {"lexer/a.generated.ts", "lexer/b.generated.ts", "lexer/c.generated.ts",
                           "lexer/d.generated.ts"}) {
    table.push_back({path, {"table"}, {}});
  }
  const RankingTree tree(table);
  const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
  const std::vector<double> weights = file_weights(tree.records, tree.files.size(), {});
  struct Case {
    const char* focus;
    const char* made_beside;
  } cases[] = {
      {"parser/grammar.ts", "01000000"},
      {"lexer/lexer.ts", "00000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    const FocusNodes found = find_focus(tree.records, graph, Focus{.paths = {c.focus}});
    const FocusNeighbourhood around =
        focus_neighbourhood(tree.records, tree.files.size(), graph, found, weights, {});
    EXPECT_EQ(flags(around.made_beside), c.made_beside);
    // What is made beside the focus has to be near too. The reverse is not asked, since files are
    // near for other reasons as well.
    for (std::size_t f = 0; f < tree.files.size(); ++f) {
      if (around.made_beside[f]) {
        EXPECT_TRUE(around.near[f]);
      }
    }
  }
}

// Sharing half is measured against the file with more names: da.ts has both its names in lt.ts,
// but these are 2 of lt.ts's 5, while for ru.ts they are 2 of 4. Provided names alone do not make
// a variant: unix.rs and linux.rs share `new` and `fmt` and nothing else, whereas wasm.rs also has
// `park`.
TEST(FocusNeighbourhood, VariantsBesideTheFocus) {
  std::vector<TreeFile> table = {
      {"locales/da.ts", {"error", "getSizing"}, {}},                                      // 0
      {"locales/nn.ts", {"error", "getSizing"}, {}},                                      // 1
      {"locales/ru.ts", {"error", "getSizing", "getPlural", "RussianSizable"}, {}},       // 2: half its names
      {"locales/lt.ts", {"error", "getSizing", "UnitType", "capitalize", "plural"}, {}},  // 3: fewer than half
      {"other/sv.ts", {"error", "getSizing"}, {}},                                        // 4: not beside
      {"rt/unix.rs", {"new", "fmt", "park"}, {}},                                         // 5
      {"rt/linux.rs", {"new", "fmt", "unpark"}, {}},                                      // 6: shares only std's names
      {"rt/wasm.rs", {"new", "fmt", "park"}, {}},                                         // 7
      {"one/a.ts", {"error", "single"}, {}},                                              // 8
      {"one/b.ts", {"error", "double"}, {}},  // 9: one name in common is none
  };
  // Rust provides `new` and `fmt`, TypeScript `error`.
  const ProvidedNames provided = [](Language, std::string_view name) {
    return name == "new" || name == "fmt" || name == "error";
  };
  // A file with more than 64 variants beside it has none.
  for (int i = 0; i < 66; ++i) table.push_back({"many/m" + std::to_string(i) + ".ts", {"render", "setup"}, {}});
  // The many/ files are entries 10 to 75. m0.ts has 65 others beside it, one more than the limit,
  // so it must get none at all rather than the first 64.
  const RankingTree tree(table);
  const NameGraph graph = build_name_graph(tree.files, tree.records, provided);
  const std::vector<double> weights = file_weights(tree.records, tree.files.size(), {});
  struct Case {
    const char* focus;
    const char* variant;  // of the first ten entries
  } cases[] = {
      {"locales/da.ts", "0110000000"}, {"locales/lt.ts", "0000000000"}, {"rt/unix.rs", "0000000100"},
      {"one/a.ts", "0000000000"},      {"many/m0.ts", "0000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    const FocusNodes found = find_focus(tree.records, graph, Focus{.paths = {c.focus}});
    const FocusNeighbourhood around = focus_neighbourhood(tree.records, tree.files.size(), graph, found, weights, {});
    EXPECT_EQ(flags(around.variant).substr(0, 10), c.variant);
    // The line above compares only the first ten digits; equal counts show that no many/ file is
    // marked either. Each variant string needs ten digits, since the count reads that many.
    EXPECT_EQ(std::count(around.variant.begin(), around.variant.end(), 1), std::count(c.variant, c.variant + 10, '1'));
    for (std::size_t f = 0; f < tree.files.size(); ++f) {
      if (around.variant[f]) {
        EXPECT_TRUE(around.near[f]);
      }
    }
  }
}

}  // namespace
}  // namespace brevlo

/*
 * Checks the graph that joins files through the names they declare and use. Each test builds a
 * tree from a small table, calls build_name_graph and reads the rows of the result: names used per
 * node, names declared per file and declarers per name, with weights beside them. One text can
 * stand for several names, by language or by declarer, and much of the code here checks which of
 * them a use reaches. A function passed to build_name_graph says which names a language provides
 * itself; a null one means there are none.
 */
#include "ranking/name_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/ranking_tree.h"

namespace brevlo {
namespace {

using testing::RankingTree;
using testing::TreeFile;

// One character gives a sixteenth, two a quarter, three or more a whole one, and a leading
// underscore halves that once, however many there are. The underscore counts towards the length:
// _x has two characters, so 1/4 * 1/2 = 1/8.
TEST(NameSpecificity, ShortAndPrivateNamesSayLess) {
  struct Case {
    const char* name;
    double weight;
  } cases[] = {
      {"e", 1.0 / 16},  {"$", 1.0 / 16},    {"of", 1.0 / 4},       {"_x", 1.0 / 8},   {"map", 1.0},
      {"value", 1.0},   {"getNode", 1.0},   {"_private", 1.0 / 2}, {"__init__", 1.0 / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(name_specificity(c.name), c.weight);
  }
}

// "<declarer,declarer>" for every name a node uses, sorted (the graph's
// order is its names' hashes'); "*" after a name the user declares too.
std::string used_row(const NameGraph& graph, const RankingTree& tree, std::size_t u) {
  std::vector<std::string> names;
  // Node u's names are the items from start[u] up to start[u + 1], and own_use runs parallel to
  // those items, so it is read with i and not with the name n. Declarers are entries, which is why
  // they can index tree.files.
  for (std::size_t i = graph.used.start[u]; i < graph.used.start[u + 1]; ++i) {
    const std::uint32_t n = graph.used.items[i];
    std::string text;
    for (const std::uint32_t* d = graph.declarers.begin(n); d != graph.declarers.end(n); ++d) {
      text += (text.empty() ? "" : ",") + tree.files[*d].path;
    }
    names.push_back("<" + text + ">" + (graph.own_use[i] ? "*" : ""));
  }
  std::sort(names.begin(), names.end());
  std::string row;
  for (const std::string& name : names) row += (row.empty() ? "" : " ") + name;
  return row;
}

// The expected rows are in node order, which can differ from the table's: main.py is listed first
// but declares nothing, so lib.py is node 0 and main.py node 1. Its row holds <lib.py> twice
// because two names lead there; the row shows declarers and not the names.
TEST(BuildNameGraph, UsesOfNamesAnotherFileDeclares) {
  struct Case {
    const char* what;
    std::vector<TreeFile> tree;
    std::vector<std::string> used;  // per node: its used row, see used_row
  } cases[] = {
      {"a use of another file's name is an edge",
       {{"a.ts", {"parse"}, {}}, {"b.ts", {"main"}, {"parse"}}},
       {"", "<a.ts>"}},
      {"a use of a name only the user declares is none",
       {{"a.ts", {"parse"}, {"parse"}}},
       {""}},
      {"a use of a name the user and another declare is an own use",
       {{"a.ts", {"parse"}, {"parse"}}, {"b.ts", {"parse"}, {}}},
       {"<a.ts,b.ts>*", ""}},
      {"names nobody declares are left out",
       {{"a.ts", {"parse"}, {"console", "log"}}, {"b.ts", {"x"}, {"window", "parse"}}},
       {"", "<a.ts>"}},
      {"a file that declares nothing is a user after the entries",
       {{"main.py", {}, {"run", "stop"}}, {"lib.py", {"run", "stop"}, {}}},
       {"", "<lib.py> <lib.py>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RankingTree tree(c.tree);
    const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
    ASSERT_EQ(graph.nodes(), c.used.size());
    for (std::size_t u = 0; u < graph.nodes(); ++u) {
      SCOPED_TRACE(tree.records[u].path);
      EXPECT_EQ(used_row(graph, tree, u), c.used[u]);
    }
    // own_declared runs parallel to declared.items, and the loop below indexes one by the other,
    // so a difference in size has to stop the test here.
    ASSERT_EQ(graph.own_declared.size(), graph.declared.items.size());
    for (std::size_t f = 0; f < graph.declared.size(); ++f) {
      for (std::size_t i = graph.declared.start[f]; i < graph.declared.start[f + 1]; ++i) {
        // The flag must agree with the used rows and not with the source text. Where a.ts alone
        // declares and uses `parse`, the use is no edge and the flag is 0; once b.ts declares it
        // too, the use is in a.ts's row and the flag is 1.
        EXPECT_EQ(graph.own_declared[i] != 0, graph.used.holds(f, graph.declared.items[i])) << tree.files[f].path;
      }
    }
  }
}

// Stands for a language's standard library in these tables.
bool provides_unwrap_and_push(Language, std::string_view name) { return name == "unwrap" || name == "push"; }

TEST(BuildNameGraph, ProvidedNamesAndOtherLanguages) {
  struct Case {
    const char* what;
    std::vector<TreeFile> tree;
    std::vector<std::string> used;  // per node: its used row, see used_row
  } cases[] = {
      {"a provided name is used by its language's files in its directory or below",
       {{"src/opt.rs", {"unwrap"}, {}},
        {"src/a.rs", {"a"}, {"unwrap"}},
        {"src/deep/b.rs", {"b"}, {"unwrap"}},
        {"other/c.rs", {"c"}, {"unwrap"}},
        {"src/d.py", {"d"}, {"unwrap"}}},
       {"", "<src/opt.rs>", "<src/opt.rs>", "", ""}},
      {"elsewhere, by files using a name only a few files declare beside it",
       {{"lib/opt.rs", {"unwrap", "Widget"}, {}},
        {"app/c.rs", {"c"}, {"unwrap", "Widget"}},
        {"app/d.rs", {"d"}, {"unwrap", "run"}}},
       {"", "<lib/opt.rs> <lib/opt.rs>", ""}},
      {"one name per declarer, each used by its own files",
       {{"x/a.rs", {"push"}, {}}, {"b.rs", {"push"}, {}}, {"x/u.rs", {"u"}, {"push"}}, {"z.rs", {"z"}, {"push"}}},
       {"", "", "<b.rs> <x/a.rs>", "<b.rs>"}},
      {"outside a package, a file named after a provided name declares it as the language's other names",
       {{"lib/push.rs", {"push"}, {}}, {"app/a.rs", {"a"}, {"push"}}},
       {"", "<lib/push.rs>"}},
      {"in a package, by the package's files and files naming the package",
       {{"io-util/src/push.rs", {"push"}, {}},
        {"io-util/tests/t.rs", {"t"}, {"push"}},
        {"app/src/a.rs", {"a"}, {"push", "io_util"}},
        {"app/src/b.rs", {"b"}, {"push"}},
        {"app/c.rs", {"c"}, {"push"}},
        {"io-util/src/d.py", {"d"}, {"push", "io_util"}}},
       {"", "<io-util/src/push.rs>", "<io-util/src/push.rs>", "", "", ""}},
      {"a package's name is its folder's without a version",
       {{"vendor/io-util-0.3.1/src/push.rs", {"push"}, {}},
        {"app/src/a.rs", {"a"}, {"push", "io_util"}},
        {"app/src/b.rs", {"b"}, {"push", "io_util_0"}}},
       {"", "<vendor/io-util-0.3.1/src/push.rs>", ""}},
      {"the root's package, which no name names",
       {{"src/push.rs", {"push"}, {}},
        {"benches/b.rs", {"b"}, {"push"}},
        {"crates/x/src/c.rs", {"c"}, {"push", "src"}},
        {"tools/d.rs", {"d"}, {"push"}}},
       {"", "<src/push.rs>", "", ""}},
      {"a provided name's declarer using it uses its own",
       {{"src/opt.rs", {"unwrap"}, {"unwrap"}}, {"src/more.rs", {"unwrap"}, {"unwrap"}}},
       {"<src/more.rs>", "<src/opt.rs>"}},
      {"another language's file uses only distinctive names",
       {{"core/ops.rs", {"op_read_file", "parse"}, {}},
        {"js/fs.ts", {}, {"op_read_file", "parse"}},
        {"js/parse.ts", {"parse"}, {}},
        {"tools/gen.py", {}, {"op_read_file", "parse"}}},
       {"", "", "<core/ops.rs> <js/parse.ts>", "<core/ops.rs>"}},
      {"TypeScript and TSX are one language, C and C++ one too",
       {{"ui/view.tsx", {"render"}, {}}, {"ui/main.ts", {}, {"render"}},
        {"lib/list.h", {"list_add"}, {}}, {"lib/list.c", {}, {"list_add"}}},
       {"", "", "<ui/view.tsx>", "<lib/list.h>"}},
  };
  // Files without declarations are again moved behind the entries. In the row on distinctive names
  // the nodes are ops.rs, parse.ts, fs.ts and gen.py: fs.ts gets `op_read_file` from Rust and
  // `parse` from its own language, and gen.py only the first, as `parse` is too plain to cross
  // languages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RankingTree tree(c.tree);
    const NameGraph graph = build_name_graph(tree.files, tree.records, provides_unwrap_and_push);
    ASSERT_EQ(graph.nodes(), c.used.size());
    for (std::size_t u = 0; u < graph.nodes(); ++u) {
      SCOPED_TRACE(tree.records[u].path);
      EXPECT_EQ(used_row(graph, tree, u), c.used[u]);
    }
  }
}

// The names of one text lie next to each other in the graph. index_of with the text alone gives
// the first of them and text_end the place after the last, so their difference is how many there
// are. With a file as well, index_of gives the name which that file declares.
TEST(BuildNameGraph, TheNamesOfOneText) {
  const RankingTree tree({{"a/x.rs", {"push", "run"}, {}}, {"b/y.rs", {"push"}, {}}, {"c/z.ts", {"run"}, {}}});
  const NameGraph graph = build_name_graph(tree.files, tree.records, provides_unwrap_and_push);
  const std::uint32_t push = graph.index_of(name_id("push"));
  ASSERT_LT(push, graph.ids.size());
  // One name per declarer of the provided text, one per language of the other.
  EXPECT_EQ(graph.text_end(push) - push, 2u);
  const std::uint32_t run = graph.index_of(name_id("run"));
  EXPECT_EQ(graph.text_end(run) - run, 2u);
  for (std::uint32_t f = 0; f < 3; ++f) {
    for (const char* name : {"push", "run"}) {
      SCOPED_TRACE(tree.files[f].path + " " + name);
      const std::uint32_t n = graph.index_of(name_id(name), f);
      // Looking at the first and the last symbol is enough only because no file in this tree
      // declares more than two names.
      const bool declares = tree.files[f].symbols.front().name == name || tree.files[f].symbols.back().name == name;
      if (!declares) {
        // A file that does not declare the text gets ids.size(), the same answer as for an unknown
        // name, even though other files declare it.
        EXPECT_EQ(n, graph.ids.size());
        continue;
      }
      ASSERT_LT(n, graph.ids.size());
      EXPECT_TRUE(graph.declarers.holds(n, f));
      EXPECT_EQ(graph.first[n], graph.index_of(name_id(name)));
      // This counts the declarers of the text over all its names, so it is 2 although each of the
      // names has a single declarer.
      EXPECT_EQ(graph.text_declarers[n], 2u);
      EXPECT_EQ(graph.provided[n], std::string_view(name) == "push");
      // A use of a provided name says less, even where it may mean this one.
      EXPECT_DOUBLE_EQ(graph.specificity[n], std::string_view(name) == "push" ? 1.0 / 4 : 1.0);
    }
  }
}

// A provided name in a file named after it, in a package, is one name of its
// own, yet not provided: a use of it is worth a whole one.
TEST(BuildNameGraph, AProvidedNameInAPackageFileNamedAfterIt) {
  // The file's name frees only the matching name: in io/src/push.rs `push` is worth 1 and `unwrap`
  // still a quarter. opt.rs is in the same package, but its `push` stays provided.
  const RankingTree tree({{"io/src/push.rs", {"push", "unwrap"}, {}}, {"io/src/opt.rs", {"push"}, {}},
                          {"lib/push.rs", {"push"}, {}}});
  const NameGraph graph = build_name_graph(tree.files, tree.records, provides_unwrap_and_push);
  struct Case {
    std::uint32_t file;
    const char* name;
    bool provided;
    double specificity;
  } cases[] = {
      {0, "push", false, 1.0},
      {0, "unwrap", true, 1.0 / 4},
      {1, "push", true, 1.0 / 4},
      {2, "push", false, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tree.files[c.file].path + " " + c.name);
    const std::uint32_t n = graph.index_of(name_id(c.name), c.file);
    ASSERT_LT(n, graph.ids.size());
    EXPECT_EQ(graph.provided[n] != 0, c.provided);
    EXPECT_DOUBLE_EQ(graph.specificity[n], c.specificity);
    // All three files declare the text `push`, whichever of its names they have, so the count is 3
    // in each of those rows.
    EXPECT_EQ(graph.text_declarers[n], std::string_view(c.name) == "push" ? 3u : 1u);
  }
  // The package's file and the one outside any package declare names of
  // their own.
  EXPECT_NE(graph.index_of(name_id("push"), 0), graph.index_of(name_id("push"), 2));
}

// `go` has nine declarers, a.ts, b.ts and the seven added in the loop, all in one language and
// hence one name. Its weight is 1/4 * 4/9 = 1/9, while `parse`, with a single declarer, keeps its
// whole specificity.
TEST(BuildNameGraph, DeclaredRowsWeightsAndLookups) {
  std::vector<TreeFile> table = {{"a.ts", {"parse", "go"}, {"go"}}, {"b.ts", {"go"}, {"parse"}}};
  for (const char* path : {"c.ts", "d.ts", "e.ts", "f.ts", "g.ts", "h.ts", "i.ts"}) table.push_back({path, {"go"}, {}});
  const RankingTree tree(table);
  const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
  const std::uint32_t parse = graph.index_of(name_id("parse"));
  const std::uint32_t go = graph.index_of(name_id("go"));
  ASSERT_LT(parse, graph.ids.size());
  ASSERT_LT(go, graph.ids.size());
  EXPECT_EQ(graph.index_of(name_id("unknown")), graph.ids.size());
  EXPECT_EQ(graph.declared.count(0), 2u);
  EXPECT_TRUE(graph.declared.holds(0, parse));
  EXPECT_TRUE(graph.declared.holds(0, go));
  EXPECT_EQ(graph.declarers.count(go), 9u);
  // A name of two characters declared in nine files: a quarter, shared as
  // four in nine.
  EXPECT_DOUBLE_EQ(graph.weight[go], 1.0 / 4 * 4 / 9);
  EXPECT_DOUBLE_EQ(graph.weight[parse], 1.0);
  // out_weight is the sum of the weights of the names a node uses. a.ts uses only `go`, which it
  // declares as well; that own use counts in full because other files declare `go` too. b.ts uses
  // only `parse`.
  EXPECT_DOUBLE_EQ(graph.out_weight[0], graph.weight[go]);
  EXPECT_DOUBLE_EQ(graph.out_weight[1], 1.0);
}

}  // namespace
}  // namespace brevlo

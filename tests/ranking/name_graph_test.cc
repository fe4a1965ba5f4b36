#include "ranking/name_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ranking_tree.h"

namespace brevlo {
namespace {

using testing::RankingTree;
using testing::TreeFile;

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

// "name<declarer,declarer>" for every name a node uses, in the graph's
// order; "*" after a name the user declares too.
std::string used_row(const NameGraph& graph, const RankingTree& tree, std::size_t u) {
  std::string row;
  for (std::size_t i = graph.used.start[u]; i < graph.used.start[u + 1]; ++i) {
    const std::uint32_t n = graph.used.items[i];
    std::string text;
    for (const std::uint32_t* d = graph.declarers.begin(n); d != graph.declarers.end(n); ++d) {
      text += (text.empty() ? "" : ",") + tree.files[*d].path;
    }
    row += (row.empty() ? "" : " ") + std::string("<") + text + ">" + (graph.own_use[i] ? "*" : "");
  }
  return row;
}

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
    const NameGraph graph = build_name_graph(tree.files, tree.records);
    ASSERT_EQ(graph.nodes(), c.used.size());
    for (std::size_t u = 0; u < graph.nodes(); ++u) {
      SCOPED_TRACE(tree.records[u].path);
      EXPECT_EQ(used_row(graph, tree, u), c.used[u]);
    }
  }
}

TEST(BuildNameGraph, DeclaredRowsWeightsAndLookups) {
  std::vector<TreeFile> table = {{"a.ts", {"parse", "go"}, {"go"}}, {"b.ts", {"go"}, {"parse"}}};
  for (const char* path : {"c.ts", "d.ts", "e.ts", "f.ts", "g.ts", "h.ts", "i.ts"}) table.push_back({path, {"go"}, {}});
  const RankingTree tree(table);
  const NameGraph graph = build_name_graph(tree.files, tree.records);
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
  EXPECT_DOUBLE_EQ(graph.out_weight[0], graph.weight[go]);
  EXPECT_DOUBLE_EQ(graph.out_weight[1], 1.0);
}

}  // namespace
}  // namespace brevlo

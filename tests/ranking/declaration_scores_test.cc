/*
 * Builds small trees of declaring and using files, turns them into a name graph and checks how
 * score_declarations orders and scores the declarations. Weights and ranks are set by hand, one
 * per tree file in the order listed, so a row depends on the graph and the scoring but not on how
 * ranks are computed. The table compares the order within the first file; the last test looks at
 * one name declared by several files.
 */
#include "ranking/declaration_scores.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ranking_tree.h"

namespace brevlo {
namespace {

using testing::RankingTree;
using testing::TreeFile;

// The file's declarations in its sorted order, by name.
std::string sorted_names(const RankingTree& tree, const DeclarationScores& scores, std::size_t f) {
  std::string text;
  // The sorted list holds indices into the file's own symbols, so two declarations of the same
  // name stay distinct entries even though they print alike.
  for (std::uint32_t s : scores.sorted[f]) text += (text.empty() ? "" : ",") + tree.files[f].symbols[s].name;
  return text;
}

// Scores from hand-set ranks and weights, so that each row shows one rule.
TEST(ScoreDeclarations, EachFilesListByScore) {
  // Each row leaves one thing to decide the order. In the row with the central user, both names
  // have a single user, but c.ts has rank 4 against 1 for b.ts, so "high" comes before "low".
  struct Case {
    const char* what;
    std::vector<TreeFile> tree;
    std::vector<double> weights;  // per node
    std::vector<double> rank;     // per node
    std::vector<std::string> mentioned;
    std::string first_file;       // files[0]'s sorted names
  } cases[] = {
      {"more users first", {{"a.ts", {"few", "many", "none"}, {}}, {"b.ts", {}, {"many", "few"}},
                            {"c.ts", {}, {"many"}}},
       {1, 1, 1}, {1, 1, 1}, {}, "many,few,none"},
      {"a central user counts more", {{"a.ts", {"low", "high"}, {}}, {"b.ts", {}, {"low"}}, {"c.ts", {}, {"high"}}},
       {1, 1, 1}, {1, 1, 4}, {}, "high,low"},
      {"short names after longer ones", {{"a.ts", {"ab", "unused"}, {}}, {"b.ts", {}, {"ab"}}},
       {1, 1}, {1, 1}, {}, "unused,ab"},
      {"a name declared again comes after the others",
       {{"a.ts", {"run", "run", "stop"}, {}}, {"b.ts", {}, {"run"}}},
       {1, 1}, {1, 1}, {}, "run,stop,run"},
      {"mentioned names first, short ones too", {{"a.ts", {"used", "ab"}, {}}, {"b.ts", {}, {"used"}}},
       {1, 1}, {1, 1}, {"ab"}, "ab,used"},
      {"equal scores by name", {{"a.ts", {"beta", "alpha"}, {}}}, {1}, {1}, {}, "alpha,beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RankingTree tree(c.tree);
    const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
    // These flags are indexed by the graph's name index, not by symbol or file, so they can be
    // sized and filled only once the graph is built.
    std::vector<std::uint8_t> mentioned(graph.ids.size(), 0);
    for (const std::string& name : c.mentioned) mentioned[graph.index_of(name_id(name))] = 1;
    const std::vector<std::uint8_t> used_by_focus(graph.ids.size(), 0);
    // FocusedNames keeps pointers to the two vectors, which must therefore outlive the scoring
    // call. Rows that mention nothing pass the default value instead of all-zero flags.
    const FocusedNames focused =
        c.mentioned.empty() ? FocusedNames{} : FocusedNames{.mentioned = &mentioned, .used_by_focus = &used_by_focus};
    const DeclarationScores scores = score_declarations(tree.files, graph, c.weights, c.rank, focused);
    EXPECT_EQ(sorted_names(tree, scores, 0), c.first_file);
  }
}

// A name many files declare: the hand-written declarer takes most of its
// uses, and once one declaration is taken the others keep a small share.
TEST(ScoreDeclarations, ANameSharedAmongItsDeclarersByWeight) {
  const RankingTree tree({{"src/node.ts", {"node"}, {}},
                          {"vendor/a.ts", {"node"}, {}},
                          {"vendor/b.ts", {"node"}, {}},
                          {"main.ts", {}, {"node"}}});
  const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
  const std::vector<double> weights = {1, 1.0 / 32, 1.0 / 32, 1};
  const DeclarationScores scores = score_declarations(tree.files, graph, weights, {1, 1, 1, 1});
  // The weights stand at exactly 32 to 1, so a split in plain proportion to weight would give
  // equality here and fail; the hand-written declarer has to gain more than that.
  EXPECT_GT(scores.scores[0][0], 32 * scores.scores[1][0]);
  const std::uint32_t node = graph.index_of(name_id("node"));
  EXPECT_GT(scores.repeat_share[node], 0);
  EXPECT_LE(scores.repeat_share[node], 1);
}

}  // namespace
}  // namespace brevlo

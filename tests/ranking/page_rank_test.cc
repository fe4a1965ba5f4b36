#include "ranking/page_rank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "support/ranking_tree.h"

namespace brevlo {
namespace {

using testing::RankingTree;

TEST(AddRestart, SharesAPartByAmounts) {
  struct Case {
    const char* what;
    std::vector<double> amounts;
    double part;
    std::vector<double> restart;
  } cases[] = {
      {"in proportion", {1, 3, 0}, 0.4, {0.1, 0.3, 0}},
      {"nothing when all are zero", {0, 0, 0}, 0.4, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> restart(c.amounts.size(), 0.0);
    add_restart(restart, c.amounts, c.part);
    for (std::size_t u = 0; u < restart.size(); ++u) EXPECT_DOUBLE_EQ(restart[u], c.restart[u]);
  }
}

// A library every other file uses, a helper only the library uses, and a
// file nobody uses.
TEST(PageRank, RankFlowsToWhatIsUsedAndRestartsWhereAsked) {
  const RankingTree tree({{"lib.ts", {"parse"}, {"helper"}},
                          {"helper.ts", {"helper"}, {}},
                          {"a.ts", {"runA"}, {"parse"}},
                          {"b.ts", {"runB"}, {"parse"}},
                          {"main.ts", {}, {"parse"}}});
  const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
  const std::size_t nodes = graph.nodes();
  const std::vector<double> even(nodes, 1.0 / static_cast<double>(nodes));
  const std::vector<double> rank = page_rank(graph, even);
  EXPECT_NEAR(std::accumulate(rank.begin(), rank.end(), 0.0), 1.0, 1e-9);
  // The library over a.ts, and the helper it hands its rank to over both.
  EXPECT_GT(rank[0], rank[2]);
  EXPECT_EQ(std::max_element(rank.begin(), rank.end()) - rank.begin(), 1);
  EXPECT_DOUBLE_EQ(rank[2], rank[3]);  // a.ts and b.ts alike

  // Restarting at a.ts alone raises it above b.ts.
  std::vector<double> at_a(nodes, 0.0);
  at_a[2] = 1;
  const std::vector<double> focused = page_rank(graph, at_a);
  EXPECT_NEAR(std::accumulate(focused.begin(), focused.end(), 0.0), 1.0, 1e-9);
  EXPECT_GT(focused[2], focused[3]);
}

// A file that uses its own name and another file's declaration of it hands
// that name's part to the other file only.
TEST(PageRank, OwnUsesGoToTheOtherDeclarers) {
  const RankingTree tree({{"a.ts", {"shared"}, {"shared"}}, {"b.ts", {"shared"}, {}}});
  const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
  const std::vector<double> rank = page_rank(graph, {0.5, 0.5});
  EXPECT_GT(rank[1], rank[0]);
  EXPECT_NEAR(rank[0] + rank[1], 1.0, 1e-9);
}

}  // namespace
}  // namespace brevlo

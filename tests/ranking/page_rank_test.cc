#include "ranking/page_rank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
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

// The PageRank as first written, each round looking up whether a declarer
// uses its own name: the kept graph must give the same bits.
std::vector<double> literal_page_rank(const NameGraph& graph, const std::vector<double>& restart) {
  const double damping = 0.85;
  std::vector<double> rank = restart;
  std::vector<double> next(rank.size());
  for (int round = 0; round < 30; ++round) {
    std::vector<double> from_others(graph.ids.size(), 0.0);
    std::vector<double> from_declarers(graph.ids.size(), 0.0);
    double dangling = 0;
    for (std::size_t u = 0; u < rank.size(); ++u) {
      if (graph.used.count(u) == 0) {
        dangling += rank[u];
        continue;
      }
      const double per_weight = rank[u] / graph.out_weight[u];
      for (std::size_t i = graph.used.start[u]; i < graph.used.start[u + 1]; ++i) {
        const std::uint32_t n = graph.used.items[i];
        const double share = per_weight * graph.weight[n];
        if (graph.own_use[i]) {
          from_declarers[n] += share / static_cast<double>(graph.declarers.count(n) - 1);
        } else {
          from_others[n] += share;
        }
      }
    }
    for (std::size_t u = 0; u < rank.size(); ++u) next[u] = ((1 - damping) + damping * dangling) * restart[u];
    for (std::size_t d = 0; d < graph.declared.size(); ++d) {
      double inflow = 0;
      for (const std::uint32_t* n = graph.declared.begin(d); n != graph.declared.end(d); ++n) {
        const double declarers = static_cast<double>(graph.declarers.count(*n));
        inflow += from_others[*n] / declarers + from_declarers[*n];
        if (graph.used.count(d) != 0 && declarers > 1 && graph.used.holds(d, *n)) {
          inflow -= rank[d] / graph.out_weight[d] * graph.weight[*n] / (declarers - 1);
        }
      }
      next[d] += damping * inflow;
    }
    std::swap(rank, next);
  }
  return rank;
}

// Random trees of few names, so that names have many declarers and files
// use names they declare themselves.
TEST(PageRank, SameBitsAsTheLiteralRounds) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<testing::TreeFile> table;
    const std::size_t files = 1 + random() % 40;
    for (std::size_t f = 0; f < files; ++f) {
      testing::TreeFile file{.path = "f", .declares = {}, .uses = {}};
      file.path += std::to_string(f) + ".ts";
      for (std::size_t k = random() % 5; k > 0; --k) file.declares.push_back("name" + std::to_string(random() % 12));
      for (std::size_t k = random() % 6; k > 0; --k) file.uses.push_back("name" + std::to_string(random() % 12));
      table.push_back(std::move(file));
    }
    const RankingTree tree(table);
    const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
    std::vector<double> restart(graph.nodes(), 0.0);
    for (double& r : restart) r = static_cast<double>(random() % 4);
    restart[0] += 1;
    const double total = std::accumulate(restart.begin(), restart.end(), 0.0);
    for (double& r : restart) r /= total;
    const std::vector<double> expected = literal_page_rank(graph, restart);
    const std::vector<double> rank = page_rank(graph, restart);
    ASSERT_EQ(rank.size(), expected.size());
    for (std::size_t u = 0; u < rank.size(); ++u) EXPECT_EQ(rank[u], expected[u]) << u;
  }
}

}  // namespace
}  // namespace brevlo

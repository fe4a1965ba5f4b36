#include "ranking/page_rank.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace brevlo {
namespace {

// PageRank's usual damping; a fixed number of rounds, not a convergence
// test, so that every run does the same arithmetic in the same order.
constexpr double kDamping = 0.85;
constexpr int kRounds = 30;

}  // namespace

void add_restart(std::vector<double>& restart, const std::vector<double>& amounts, double part) {
  const double total = std::accumulate(amounts.begin(), amounts.end(), 0.0);
  if (total <= 0) return;
  for (std::size_t u = 0; u < restart.size(); ++u) restart[u] += part * amounts[u] / total;
}

std::vector<double> page_rank(const NameGraph& graph, const std::vector<double>& restart) {
  const std::size_t nodes = restart.size();
  const std::size_t names = graph.ids.size();
  std::vector<double> rank = restart;
  std::vector<double> next(nodes);
  std::vector<double> from_others(names);     // rank reaching a name from files that do not declare it
  std::vector<double> from_declarers(names);  // from those that do, per other declarer
  for (int round = 0; round < kRounds; ++round) {
    std::fill(from_others.begin(), from_others.end(), 0.0);
    std::fill(from_declarers.begin(), from_declarers.end(), 0.0);
    double dangling = 0;
    for (std::size_t u = 0; u < nodes; ++u) {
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
    for (std::size_t u = 0; u < nodes; ++u) next[u] = ((1 - kDamping) + kDamping * dangling) * restart[u];
    for (std::size_t d = 0; d < graph.declared.size(); ++d) {
      double inflow = 0;
      for (std::size_t i = graph.declared.start[d]; i < graph.declared.start[d + 1]; ++i) {
        const std::uint32_t n = graph.declared.items[i];
        const double declarers = static_cast<double>(graph.declarers.count(n));
        inflow += from_others[n] / declarers + from_declarers[n];
        // Its own part of what it handed to the name went to the others only.
        if (graph.own_declared[i] && declarers > 1) {
          inflow -= rank[d] / graph.out_weight[d] * graph.weight[n] / (declarers - 1);
        }
      }
      next[d] += kDamping * inflow;
    }
    std::swap(rank, next);
  }
  return rank;
}

}  // namespace brevlo

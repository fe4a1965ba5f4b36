#pragma once

#include <vector>

#include "ranking/name_graph.h"

namespace brevlo {

// Adds `part` to `restart`, shared among the nodes in proportion to
// `amounts`; nothing when they are all zero.
void add_restart(std::vector<double>& restart, const std::vector<double>& amounts, double part);

// PageRank over the nodes of `graph`: each node hands its rank to the names
// it uses, each by its weight, and each name to the other files that declare
// it; rank that goes nowhere, and the damping's part, restart at the nodes
// in proportion to `restart` (one value per node, summing to 1). Sums to 1.
std::vector<double> page_rank(const NameGraph& graph, const std::vector<double>& restart);

}  // namespace brevlo

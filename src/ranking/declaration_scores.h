#pragma once

#include <cstdint>
#include <vector>

#include "context_map/context_map.h"
#include "ranking/focus_neighbourhood.h"
#include "ranking/name_graph.h"

namespace brevlo {

// Every declaration's score, and each file's declarations by score.
struct DeclarationScores {
  std::vector<std::vector<double>> scores;  // per file, in its symbol order
  // Per file: its symbols, mentioned names first, then those longer than
  // kShortName; each group best first, then by name and line; a name the
  // file declares again after all its other names.
  std::vector<std::vector<std::uint32_t>> sorted;
  // Per file, per symbol: the first name of its text in the graph, which
  // stands for the text wherever a text is counted once.
  std::vector<std::vector<std::uint32_t>> name_index;
  // Per first name of a text: what its declarations' scores are multiplied
  // by once one of them is taken (its declarers' share beyond the first).
  std::vector<double> repeat_share;
};

// What the focus asks of the scores; nothing without one.
struct FocusedNames {
  const std::vector<std::uint8_t>* mentioned = nullptr;      // per name
  const std::vector<std::uint8_t>* used_by_focus = nullptr;  // per name

  bool is_mentioned(std::uint32_t n) const { return mentioned != nullptr && (*mentioned)[n]; }
  bool is_used_by_focus(std::uint32_t n) const { return used_by_focus != nullptr && (*used_by_focus)[n]; }
};

// A declaration scores by the rank of the other files that use its name
// (each by the square root of its rank), that name's share of which goes to
// its declarers by weight, times how specific the name is; mentioned names
// and names the focus uses score sixteen times that. `weights` and `rank`
// are per node (see file_weights and page_rank; rank 1 on average).
DeclarationScores score_declarations(const std::vector<FileEntry>& files, const NameGraph& graph,
                                     const std::vector<double>& weights, const std::vector<double>& rank,
                                     const FocusedNames& focused = {});

}  // namespace brevlo

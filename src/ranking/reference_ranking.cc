#include "ranking/reference_ranking.h"

#include <algorithm>

#include "common/utf8.h"
#include "json/json_string.h"
#include "ranking/declaration_scores.h"
#include "ranking/file_priors.h"
#include "ranking/focus_neighbourhood.h"
#include "ranking/interleave.h"
#include "ranking/page_rank.h"

namespace brevlo {
namespace {

// The focus files' own declarations that come first, at most, and their
// signatures: the agent has these files open, so a short outline of them
// says where it is without taking the room of what they use.
constexpr std::size_t kFocusDeclarations = 8;
constexpr std::uint64_t kFocusSignatureBytes = 80;
// Mentioned declarations taken right after them, at most.
constexpr std::size_t kMentionedDeclarations = 16;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

// What a focus adds to the tree's ranks; nothing when it found nothing.
struct FocusRanks {
  FocusNodes nodes;
  FocusNeighbourhood around;
  std::vector<double> rank;  // the PageRank restarting at the focus
};

FocusRanks rank_focus(const std::vector<FileRecord>& records, std::size_t entries,
                      const std::vector<FilePrior>& priors, const TreeRanks& tree, const Focus& focus) {
  FocusRanks ranks{.nodes = find_focus(records, tree.graph, focus), .around = {}, .rank = {}};
  if (!ranks.nodes.any) return ranks;
  ranks.around = focus_neighbourhood(records, entries, tree.graph, ranks.nodes, tree.weights, priors);
  ranks.rank = page_rank(tree.graph, ranks.around.restart);
  return ranks;
}

FocusedNames focused_names(const FocusRanks& ranks) {
  if (!ranks.nodes.any) return {};
  return FocusedNames{.mentioned = &ranks.nodes.mentioned_name, .used_by_focus = &ranks.around.used_by_focus};
}

// Per entry: how near the NearFocus priors hold it, the largest of their
// values; all 0 without such a prior.
std::vector<double> near_priors(const std::vector<FilePrior>& priors, std::size_t entries) {
  std::vector<double> nearness(entries, 0.0);
  for (const FilePrior& prior : priors) {
    if (prior.kind != FilePrior::Kind::NearFocus) continue;
    for (std::size_t f = 0; f < entries && f < prior.values.size(); ++f) {
      nearness[f] = std::max(nearness[f], prior.values[f]);
    }
  }
  return nearness;
}

// The focus files and the files near the focus that have declarations, each
// list by counterpart first, then by how near a prior holds it, then the
// users of what the focus declares, then focused rank, then path. A near
// file made by a program is left out unless a prior holds it near or it sits
// beside a focus file: what changes together with the focus is needed
// whoever wrote it.
void focus_files(const std::vector<FileEntry>& files, const std::vector<double>& weights,
                 const std::vector<FilePrior>& priors, const FocusRanks& ranks, std::vector<std::uint32_t>& focused,
                 std::vector<std::uint32_t>& near) {
  const std::vector<double> nearness = near_priors(priors, files.size());
  for (std::uint32_t f = 0; f < files.size(); ++f) {
    if (files[f].symbols.empty()) continue;
    if (ranks.nodes.focus[f]) {
      focused.push_back(f);
    } else if (ranks.around.near[f] && (hand_written(weights[f]) || nearness[f] > 0 || ranks.around.made_beside[f])) {
      near.push_back(f);
    }
  }
  const std::vector<std::uint8_t>& counterpart = ranks.around.counterpart;
  const std::vector<std::uint8_t>& uses_focus = ranks.around.uses_focus;
  const auto by_rank_then_path = [&](std::uint32_t a, std::uint32_t b) {
    if (counterpart[a] != counterpart[b]) return counterpart[a] > counterpart[b];
    if (nearness[a] != nearness[b]) return nearness[a] > nearness[b];
    // What uses the focus changes with it; what it uses, less often.
    if (uses_focus[a] != uses_focus[b]) return uses_focus[a] > uses_focus[b];
    if (ranks.rank[a] != ranks.rank[b]) return ranks.rank[a] > ranks.rank[b];
    return files[a].path < files[b].path;
  };
  std::sort(focused.begin(), focused.end(), by_rank_then_path);
  std::sort(near.begin(), near.end(), by_rank_then_path);
}

}  // namespace

std::string shortened_signature(std::string_view signature, std::uint64_t max_bytes) {
  std::string shortened(signature);
  shorten_signature(shortened, max_bytes);
  return shortened;
}

void shorten_signature(std::string& signature, std::uint64_t max_bytes) {
  // Escaped, a byte takes one to six: a signature of a sixth of the room
  // fits without being read, and one longer than the room is cut without
  // reading past it (minified code holds signatures of many kilobytes).
  if (signature.size() <= max_bytes / 6) return;
  if (signature.size() <= max_bytes && json_string_size(signature) - 2 <= max_bytes) return;
  const std::uint64_t room = max_bytes < kEllipsis.size() ? 0 : max_bytes - kEllipsis.size();
  std::uint64_t used = 0;
  std::size_t end = 0;
  while (end < signature.size()) {
    const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(signature[end]));
    const std::uint64_t bytes = json_string_size(std::string_view(signature).substr(end, length)) - 2;
    if (used + bytes > room) break;
    used += bytes;
    end += length;
  }
  signature.resize(end);
  signature.append(kEllipsis);
}

TreeRanks rank_tree(const std::vector<FileEntry>& files, const std::vector<FileRecord>& records,
                    const std::vector<FilePrior>& priors, ProvidedNames provided) {
  TreeRanks tree{.graph = build_name_graph(files, records, provided), .weights = file_weights(records, files.size(), priors),
                 .rank = {}};
  std::vector<double> restart(records.size(), 0.0);
  add_restart(restart, tree.weights, 1);
  tree.rank = page_rank(tree.graph, restart);
  for (double& r : tree.rank) r *= static_cast<double>(records.size());  // 1 on average
  return tree;
}

std::vector<std::vector<double>> reference_scores(const std::vector<FileEntry>& files,
                                                  const std::vector<FileRecord>& records,
                                                  const std::vector<FilePrior>& priors, const TreeRanks& tree,
                                                  const Focus& focus) {
  const FocusRanks ranks = rank_focus(records, files.size(), priors, tree, focus);
  return score_declarations(files, tree.graph, tree.weights, tree.rank, focused_names(ranks)).scores;
}

SymbolOrder rank_by_references(RankingInput& input, const TreeRanks& tree, const Focus& focus, PackChoice* choice) {
  std::vector<FileEntry>& files = input.files;
  const FocusRanks ranks = rank_focus(input.records, files.size(), input.priors, tree, focus);
  const FocusedNames focused = focused_names(ranks);
  DeclarationScores declarations = score_declarations(files, tree.graph, tree.weights, tree.rank, focused);

  // Ranking never looks at signatures; the map shows them shortened, those
  // of the focus files the most. Shortened before the order is taken, so
  // that a choice offered it measures them as they will be packed.
  for (std::size_t f = 0; f < files.size(); ++f) {
    const bool focused_file = ranks.nodes.focus[f];
    const std::uint64_t max_bytes = focused_file ? kFocusSignatureBytes : kMaxSignatureBytes;
    for (SymbolEntry& symbol : files[f].symbols) {
      if (symbol.signature) shorten_signature(*symbol.signature, max_bytes);
    }
  }

  Interleave interleave(files, tree.weights, tree.rank, declarations, tree.graph.ids.size(), focused.mentioned);
  if (choice != nullptr) interleave.offer_to(*choice);
  // With a focus, what the task needs comes before the tree's best: the
  // focus files' outline, the mentioned declarations, then one declaration
  // of each file near the focus.
  if (ranks.nodes.any) {
    std::vector<std::uint32_t> focused_files;
    std::vector<std::uint32_t> near_files;
    focus_files(files, tree.weights, input.priors, ranks, focused_files, near_files);
    interleave.take_rounds(focused_files, kFocusDeclarations);
    interleave.take_mentioned(kMentionedDeclarations);
    interleave.take_one_each(near_files);
  }
  interleave.take_directory_heads();
  interleave.take_rest();
  return interleave.take_order();
}

SymbolOrder rank_by_references(RankingInput& input, const Focus& focus) {
  const TreeRanks tree = rank_tree(input.files, input.records, input.priors, input.provided);
  return rank_by_references(input, tree, focus);
}

}  // namespace brevlo

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context_map/context_map.h"
#include "ranking/focus.h"
#include "ranking/name_graph.h"
#include "ranking/pack.h"
#include "ranking/ranking_input.h"
#include "ranking/symbol_order.h"

namespace brevlo {

// No signature in a map ranked by references takes more bytes of JSON
// string content than this, "…" included.
inline constexpr std::uint64_t kMaxSignatureBytes = 200;
// The ranking reads no more of a signature than its first this many bytes
// (the room and one character past it): a signature cut to them shows the same.
inline constexpr std::uint64_t kSignatureBytesRead = kMaxSignatureBytes + 4;

// `signature` cut at a character boundary and ended with "…" so that its
// JSON string content takes at most `max_bytes`; unchanged if it already does.
std::string shortened_signature(std::string_view signature, std::uint64_t max_bytes);
// The same in place: a signature that fits is left as it is.
void shorten_signature(std::string& signature, std::uint64_t max_bytes);

// What the references ranking knows of a tree before any focus is given:
// the same for every request on an unchanged tree, so it can be kept.
struct TreeRanks {
  NameGraph graph;
  std::vector<double> weights;  // per node, see file_weights
  std::vector<double> rank;     // per node: the PageRank restarting at every file by weight, 1 on average
};

// Files are ranked by a PageRank over the graph of files that use names
// declared in other files, each use weighted by the name's specificity, with
// generated, minified and build-output files (and what Weight priors demote)
// restarting less; the names `provided` says the languages provide are
// split as NameGraph says.
TreeRanks rank_tree(const std::vector<FileEntry>& files, const std::vector<FileRecord>& records,
                    const std::vector<FilePrior>& priors, ProvidedNames provided);

// The references ranking's score of each declaration of `files`, per file in
// its symbol order: higher is more used (see score_declarations). Meant for
// ordering declarations found otherwise, such as the matches of a search.
std::vector<std::vector<double>> reference_scores(const std::vector<FileEntry>& files,
                                                  const std::vector<FileRecord>& records,
                                                  const std::vector<FilePrior>& priors, const TreeRanks& tree,
                                                  const Focus& focus);

// The ranking by references of `input`, whose tree `tree` ranks.
//
// A declaration scores by the square roots of the ranks of the other files
// that use its name, shared among the files declaring that name (the first
// of them to be taken keeps more than an even share), times the name's
// specificity; a name a file declares again comes after the file's other
// names. The order is an Interleave's (see interleave.h). Long signatures
// are shortened in `input.files`.
//
// A focus (focus paths and mentions) adds a second PageRank that restarts at
// the focus files (a path that holds no mapped file stands for the nearest
// directory above it that does), at the files using what they declare, and
// at mentioned files (by name, without case, '_' or '-') and declarers of
// mentioned names. The order then starts with up to eight of the focus
// files' declarations, signatures shortened to 80 bytes; then up to sixteen
// mentioned declarations; then one declaration of each hand-written file
// near the focus, by the focused rank (see FocusNeighbourhood). Files a
// NearFocus prior holds are near even if made by a program, and come first
// among the near files after the focus files' tests and subjects, the
// nearest first. The rest follows as without a focus. Mentioned names and names the focus files use
// score sixteen times their uses.
//
// With a `choice`, every declaration of the order is offered to it as it is
// taken, and the order ends once the choice is full: what would follow does
// not fit.
SymbolOrder rank_by_references(RankingInput& input, const TreeRanks& tree, const Focus& focus,
                               PackChoice* choice = nullptr);

// The same, ranking the tree first.
SymbolOrder rank_by_references(RankingInput& input, const Focus& focus);

}  // namespace brevlo

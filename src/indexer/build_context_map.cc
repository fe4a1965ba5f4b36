#include "indexer/build_context_map.h"

#include <utility>

#include "discovery/root.h"
#include "indexer/index_files.h"

namespace brevlo {

Result<FittedMap> build_context_map(std::string_view root, std::uint64_t token_budget, const RankingRequest& request,
                                    const IndexOptions& options, const LanguageSelection& languages) {
  // Focus paths are checked before the walk, so that a wrong one is told at
  // once, and handed to the ranking relative to the root.
  RankingRequest ranking = request;
  if (!ranking.focus.paths.empty()) {
    Result<std::string> resolved = resolve_root(root);
    if (!resolved) return resolved.error();
    for (std::string& path : ranking.focus.paths) {
      Result<std::string> below = path_below_root(*resolved, path);
      if (!below) return below.error();
      path = std::move(*below);
    }
  }
  Result<Discovery> found = discover(root, gathering_for(ranking), options, languages);
  if (!found) return found.error();
  // Ranking a large tree takes a while too; a run cancelled by now is not
  // worth it.
  if (cancelled(options.cancellation)) return Error("cancelled");
  Discovery& discovery = found.value();
  IndexedTree& tree = discovery.indexed;
  tree.extents = {};
  RankingInput input{tree.files, file_records(tree.files, tree.uses, tree.other_uses, tree.other_paths)};
  const SymbolOrder order = rank_symbols(ranking, input);
  if (cancelled(options.cancellation)) return Error("cancelled");
  // The uses are done with: freed before the map is made.
  tree.uses = {};
  tree.other_uses = {};
  tree.other_paths = {};
  return fit_in_order(discovery.resolved_root, std::move(tree.files), order, discovery.scanned_files, token_budget);
}

}  // namespace brevlo

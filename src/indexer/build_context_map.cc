#include "indexer/build_context_map.h"

#include <utility>

#include "indexer/index_files.h"

namespace brevlo {

Result<FittedMap> build_context_map(std::string_view root, std::uint64_t token_budget, const RankingRequest& ranking,
                                    const IndexOptions& options, const LanguageSelection& languages) {
  Result<Discovery> found = discover(root, gathering_for(ranking), options, languages);
  if (!found) return found.error();
  // Ranking a large tree takes a while too; a run cancelled by now is not
  // worth it.
  if (cancelled(options.cancellation)) return Error("cancelled");
  Discovery& discovery = found.value();
  IndexedTree& tree = discovery.indexed;
  const SymbolOrder order = rank_symbols(ranking, RankingInput{tree.files, tree.uses, tree.other_uses});
  // The uses are done with: freed before the map is made.
  tree.uses = {};
  tree.other_uses = {};
  return fit_in_order(discovery.resolved_root, std::move(tree.files), order, discovery.scanned_files, token_budget);
}

}  // namespace brevlo

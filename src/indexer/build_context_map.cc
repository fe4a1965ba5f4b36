#include "indexer/build_context_map.h"

#include <utility>

#include "indexer/index_files.h"
#include "indexer/reference_ranking.h"

namespace brevlo {

Result<FittedMap> build_context_map(std::string_view root, std::uint64_t token_budget, const IndexOptions& options) {
  Result<Discovery> found = discover(root, options);
  if (!found) return found.error();
  Discovery& discovery = found.value();
  IndexedTree& tree = discovery.indexed;
  if (options.ranking == Ranking::References) {
    const SymbolOrder order = rank_by_references(tree.files, tree.uses, tree.other_uses);
    // The uses are done with: freed before the map is made.
    tree.uses = {};
    tree.other_uses = {};
    return fit_in_order(discovery.resolved_root, std::move(tree.files), order, discovery.scanned_files, token_budget);
  }
  return fit_to_budget(discovery.resolved_root, std::move(tree.files), discovery.scanned_files, token_budget);
}

}  // namespace brevlo

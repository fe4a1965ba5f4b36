#include "indexer/build_context_map.h"

#include <utility>

#include "indexer/index_files.h"

namespace brevlo {

Result<FittedMap> build_context_map(std::string_view root, std::uint64_t token_budget, const IndexOptions& options) {
  Result<Discovery> found = discover(root, options);
  if (!found) return found.error();
  Discovery& discovery = found.value();
  return fit_to_budget(discovery.resolved_root, std::move(discovery.files), discovery.scanned_files, token_budget);
}

}  // namespace brevlo

#include "mcp/server_session.h"

#include <utility>

#include "indexer/build_context_map.h"

namespace brevlo {

ServerSession::ServerSession(ServerOptions options, Notifications notifications)
    : options_(std::move(options)), notifications_(std::move(notifications)) {}

Result<FittedMap> ServerSession::build_map(std::string_view root, std::uint64_t token_budget, Ranking ranking,
                                          IndexProgress* progress) {
  IndexOptions index = options_.index;
  index.ranking = ranking;
  index.progress = progress;
  return build_context_map(root, token_budget, index);
}

}  // namespace brevlo

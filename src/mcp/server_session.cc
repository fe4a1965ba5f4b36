#include "mcp/server_session.h"

#include <utility>

#include "indexer/build_context_map.h"

namespace brevlo {

ServerSession::ServerSession(ServerOptions options) : options_(std::move(options)) {}

Result<FittedMap> ServerSession::build_map(std::string_view root, std::uint64_t token_budget, Ranking ranking) {
  IndexOptions index = options_.index;
  index.ranking = ranking;
  return build_context_map(root, token_budget, index);
}

}  // namespace brevlo

#include "mcp/server_session.h"

#include <utility>

#include "indexer/build_context_map.h"

namespace brevlo {

ServerSession::ServerSession(ServerOptions options, Notifications notifications)
    : options_(std::move(options)),
      notifications_(std::move(notifications)),
      cache_(options_.cache_bytes > 0 ? std::make_unique<MemoryCache>(options_.cache_bytes) : nullptr),
      tiers_(cache_ && options_.disk_cache != nullptr ? std::make_unique<TieredCache>(*cache_, *options_.disk_cache)
                                                      : nullptr) {}

Result<FittedMap> ServerSession::build_map(std::string_view root, std::uint64_t token_budget,
                                          const RankingRequest& ranking, const LanguageSelection& languages,
                                          IndexProgress* progress, const CancellationFlag* cancellation) {
  IndexOptions index = options_.index;
  index.progress = progress;
  index.cancellation = cancellation;
  if (tiers_) {
    index.cache = tiers_.get();
  } else if (cache_) {
    index.cache = cache_.get();
  } else {
    index.cache = options_.disk_cache;
  }
  return build_context_map(root, token_budget, ranking, index, languages);
}

}  // namespace brevlo

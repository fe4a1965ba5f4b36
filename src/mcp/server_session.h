#pragma once

#include <cstdint>
#include <string_view>

#include "common/error.h"
#include "indexer/fit.h"
#include "indexer/index_options.h"

namespace brevlo {

// What the server is started with.
struct ServerOptions {
  IndexOptions index;
  std::uint64_t cache_bytes = 0;  // for what the server keeps between requests; 0 keeps nothing
};

// What the server holds from one request to the next. Every method handler
// receives it; answers never depend on it beyond the options it was started
// with.
class ServerSession {
 public:
  explicit ServerSession(ServerOptions options = {});

  const ServerOptions& options() const { return options_; }

  // The fitted map of `root` under `token_budget`, built with the session's
  // index options but for `ranking`.
  Result<FittedMap> build_map(std::string_view root, std::uint64_t token_budget, Ranking ranking);

 private:
  ServerOptions options_;
};

}  // namespace brevlo

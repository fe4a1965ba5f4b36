#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "common/error.h"
#include "common/cancellation.h"
#include "context_map/map_format.h"
#include "mcp/json_rpc_request.h"
#include "mcp/method_call.h"
#include "json/json_value.h"
#include "mcp/server_session.h"

namespace brevlo {

// The params of get_map: the root to map and the budget as text for
// parse_budget (a number's decimal digits, or the string given).
struct GetMapParams {
  std::string path = ".";
  std::string budget = "32000";
  // Not a param of the request: files past it are passed over, from the
  // server's BREVLO_MAX_FILE_MB or the tool's default.
  std::uint64_t largest_file_bytes = std::numeric_limits<std::uint64_t>::max();
  // Not a param of the request either: the text the budget counts and the
  // answer holds, from the server's BREVLO_FORMAT or the tool's argument.
  MapFormat format = MapFormat::Json;
};

// Reads the params: absent means all defaults; an object by member (`budget`
// before `path`, others ignored); an array by position, at most [path, budget].
// The error's message is the refusal text, without a position.
Result<GetMapParams> read_get_map_params(const std::optional<JsonValue>& params);

// The context map for the params, fitted to the budget in the params'
// format, or the error to answer with: -32602 for a refused budget, -32000
// when the map cannot be built (or was cancelled). The map of the files of
// `languages` is built through `session`, ranked as `ranking` asks, told to
// `progress` when given, stopped once `cancellation` is raised.
std::variant<FittedMap, JsonRpcError> get_map_fitted(ServerSession& session, const GetMapParams& params,
                                                     const RankingRequest& ranking,
                                                     const LanguageSelection& languages,
                                                     IndexProgress* progress = nullptr,
                                                     const CancellationFlag* cancellation = nullptr);

// get_map_fitted's map as text in the params' format.
std::variant<std::string, JsonRpcError> get_map_text(ServerSession& session, const GetMapParams& params,
                                                     const RankingRequest& ranking,
                                                     const LanguageSelection& languages,
                                                     IndexProgress* progress = nullptr,
                                                     const CancellationFlag* cancellation = nullptr);

// The get_map method: {"map": <the map text as a string>}, or the error. The
// map is ranked as the server was started with, of the languages it was
// started with or else of the first languages, in the format it was started
// with or else JSON. Whatever the revision, the
// method answers as it always has.
std::variant<JsonValue, JsonRpcError> handle_get_map(ServerSession& session, const MethodCall& call);

}  // namespace brevlo

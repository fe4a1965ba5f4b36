#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/cancellation.h"
#include "common/error.h"
#include "json/json_value.h"
#include "mcp/json_rpc_request.h"
#include "mcp/server_session.h"

namespace brevlo {

// Serves newline-delimited JSON-RPC on standard input and output until input
// ends (success, once every request before the end is answered) or a read or
// write fails (the error). Lines are read on a thread of their own while
// requests are answered one at a time in arrival order, so that a client's
// notifications/cancelled reaches the request in progress (which then stops
// and goes unanswered) or one still waiting (which never starts). One
// session lives for the whole run.
Status run_mcp_server(const ServerOptions& options = {});

// The response line (without its line feed) for one request as read, or
// nothing for a notification; the request's work stops early, and its answer
// is to be dropped, once `cancellation` is raised.
std::optional<std::string> handle_request(ServerSession& session, const Result<JsonRpcRequest>& request,
                                          const CancellationFlag* cancellation = nullptr);

// handle_request for one request line.
std::optional<std::string> handle_request_line(ServerSession& session, std::string_view line);

// {"error":{"code":..,"data":..,"message":..},"id":..,"jsonrpc":"2.0"}; an
// absent id is null, absent data is left out.
std::string error_response(const std::optional<JsonValue>& id, std::int64_t code, std::string_view message,
                           const std::optional<JsonValue>& data = std::nullopt);

// {"id":..,"jsonrpc":"2.0","result":..}
std::string success_response(const JsonValue& id, JsonValue result);

}  // namespace brevlo

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "json/json_value.h"
#include "mcp/server_session.h"

namespace brevlo {

// Serves newline-delimited JSON-RPC on standard input and output until input
// ends (success) or a read or write fails (the error). One session lives for
// the whole run.
Status run_mcp_server(const ServerOptions& options = {});

// The response line (without its line feed) for one request line, or nothing
// for a notification.
std::optional<std::string> handle_request_line(ServerSession& session, std::string_view line);

// {"error":{"code":..,"message":..},"id":..,"jsonrpc":"2.0"}; an absent id is null.
std::string error_response(const std::optional<JsonValue>& id, std::int64_t code, std::string_view message);

// {"id":..,"jsonrpc":"2.0","result":..}
std::string success_response(const JsonValue& id, JsonValue result);

}  // namespace brevlo

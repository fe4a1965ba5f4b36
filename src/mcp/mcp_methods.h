#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "mcp/json_rpc_request.h"
#include "json/json_value.h"
#include "mcp/server_session.h"

namespace brevlo {

// The standard methods that MCP clients call beside get_map, so that agent
// hosts can attach: the handshake, ping, and get_map offered as a tool. Like
// get_map they keep no state; a request before `initialize` is served too.

// Protocol revisions spoken, newest first.
inline constexpr std::string_view kProtocolVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

// {"capabilities":{"tools":{}},"protocolVersion":..,"serverInfo":{"name":"brevlo","version":..}}
// with the client's requested revision when it is spoken, else the newest.
std::variant<JsonValue, JsonRpcError> handle_initialize(ServerSession& session,
                                                        const std::optional<JsonValue>& params);

// An empty object.
std::variant<JsonValue, JsonRpcError> handle_ping(ServerSession& session,
                                                  const std::optional<JsonValue>& params);

// The tools of the tools table, with their descriptions and input schemas.
std::variant<JsonValue, JsonRpcError> handle_tools_list(ServerSession& session,
                                                        const std::optional<JsonValue>& params);

// Calls the tool `name` of the tools table with `arguments`, read as its
// table says. Its text, or the message of a refusal or failure, comes back
// as the one text content, flagged by isError. An unknown tool is -32602. With a
// progress token in `_meta`, notifications/progress go out through the
// session while the map is built.
std::variant<JsonValue, JsonRpcError> handle_tools_call(ServerSession& session,
                                                        const std::optional<JsonValue>& params);

}  // namespace brevlo

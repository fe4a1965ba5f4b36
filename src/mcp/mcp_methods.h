#pragma once

#include <variant>

#include "json/json_value.h"
#include "mcp/json_rpc_request.h"
#include "mcp/method_call.h"
#include "mcp/server_session.h"

namespace brevlo {

// The standard methods that MCP clients call beside get_map, so that agent
// hosts can attach: discovery, the handshake of older revisions, ping, and
// the tools table. A request before `initialize` is served too, under the
// newest revision with a handshake.

// {"capabilities":{"tools":{}},"protocolVersion":..,"serverInfo":{"name":"brevlo","version":..}}
// with the client's requested revision when it is spoken and has a
// handshake, else the newest that has one; the session keeps it for the
// requests that name no revision.
std::variant<JsonValue, JsonRpcError> handle_initialize(ServerSession& session, const MethodCall& call);

// An empty object.
std::variant<JsonValue, JsonRpcError> handle_ping(ServerSession& session, const MethodCall& call);
// notifications/roots/list_changed: the client's roots are asked for again
// when next needed.
std::variant<JsonValue, JsonRpcError> handle_roots_changed(ServerSession& session, const MethodCall& call);

// server/discover: {"capabilities":{"tools":{}},"supportedVersions":[..],
// "ttlMs":..,"cacheScope":"public"}.
std::variant<JsonValue, JsonRpcError> handle_discover(ServerSession& session, const MethodCall& call);

// The tools of the tools table, in its order, as the call's revision shows
// them; a stateless revision's list carries ttlMs and cacheScope.
std::variant<JsonValue, JsonRpcError> handle_tools_list(ServerSession& session, const MethodCall& call);

// Calls the tool `name` of the tools table with `arguments`, read as its
// table says. Its text, or the message of a refusal or failure, comes back
// as the one text content, flagged by isError, and from 2025-06-18 a
// successful result of a tool with an output schema as structured content
// too. An unknown tool is -32602. With a progress token in `_meta`,
// notifications/progress go out through the session while the map is built,
// until the call is cancelled.
std::variant<JsonValue, JsonRpcError> handle_tools_call(ServerSession& session, const MethodCall& call);

}  // namespace brevlo

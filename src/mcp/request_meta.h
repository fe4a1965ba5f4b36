#pragma once

#include <optional>
#include <variant>

#include "json/json_value.h"
#include "mcp/json_rpc_request.h"
#include "mcp/protocol_revision.h"

namespace brevlo {

// The revision a request is served under. A request whose params carry
// `_meta` with `io.modelcontextprotocol/protocolVersion` is served under the
// revision it names: a text naming no spoken revision is refused with
// UnsupportedProtocolVersion (-32022, data {requested, supported}), and
// 2026-07-28 also needs `io.modelcontextprotocol/clientCapabilities`, an
// object; a malformed `_meta` is -32602. A request that names none is served
// under `handshake`, the revision its session's `initialize` agreed on,
// unless `must_name` (a method of 2026-07-28 alone): then it is -32602.
std::variant<Revision, JsonRpcError> request_revision(const std::optional<JsonValue>& params, Revision handshake,
                                                      bool must_name);

// {"name":"brevlo","version":..}
JsonValue server_info();

// What every result of a stateless revision carries: `resultType` "complete"
// and the server's identity in `_meta`. `result` is an object.
void complete_stateless_result(JsonValue& result);

}  // namespace brevlo

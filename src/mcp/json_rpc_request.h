#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "json/json_value.h"

namespace brevlo {

// One request line. `params` and `id` are absent when missing or null; a
// request without an id is a notification.
struct JsonRpcRequest {
  std::string method;
  std::optional<JsonValue> params;
  std::optional<JsonValue> id;
};

// Error codes of the responses.
inline constexpr std::int64_t kParseError = -32700;
inline constexpr std::int64_t kMethodNotFound = -32601;
inline constexpr std::int64_t kInvalidParams = -32602;
inline constexpr std::int64_t kServerError = -32000;
// Revision 2026-07-28: the request names a revision the server does not speak.
inline constexpr std::int64_t kUnsupportedProtocolVersion = -32022;

// A method's failure as it goes into an error response; `data` only where a
// revision defines it.
struct JsonRpcError {
  std::int64_t code;
  std::string message;
  std::optional<JsonValue> data = std::nullopt;

  friend bool operator==(const JsonRpcError&, const JsonRpcError&) = default;
};

// Reads `line` as {"method":..,"params":..,"id":..} (other members ignored,
// the three named ones at most once each) or as [method, params, id].
// The error's message is the reader's text with its position.
Result<JsonRpcRequest> read_json_rpc_request(std::string_view line);

}  // namespace brevlo

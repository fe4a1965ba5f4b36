#include "mcp/mcp_methods.h"

#include <algorithm>
#include <string>
#include <utility>

#include "mcp/progress_notifications.h"
#include "mcp/tools.h"

#ifndef BREVLO_VERSION
#error "BREVLO_VERSION must name the program's version"
#endif

namespace brevlo {
namespace {

// The member `key` of `params` when params is an object holding it.
const JsonValue* param(const std::optional<JsonValue>& params, std::string_view key) {
  if (!params || params->kind() != JsonValue::Kind::Object) return nullptr;
  return params->as_object().find(key);
}

JsonValue tool_result(std::string text, bool is_error) {
  return JsonObject{
      {"content", JsonArray{JsonObject{{"type", "text"}, {"text", std::move(text)}}}},
      {"isError", is_error},
  };
}

}  // namespace

std::variant<JsonValue, JsonRpcError> handle_initialize(ServerSession&, const std::optional<JsonValue>& params) {
  std::string_view version = kProtocolVersions[0];
  if (const JsonValue* requested = param(params, "protocolVersion");
      requested && requested->kind() == JsonValue::Kind::String) {
    const auto* spoken = std::find(std::begin(kProtocolVersions), std::end(kProtocolVersions), requested->as_string());
    if (spoken != std::end(kProtocolVersions)) version = *spoken;
  }
  return JsonValue(JsonObject{
      {"capabilities", JsonObject{{"tools", JsonObject{}}}},
      {"protocolVersion", version},
      {"serverInfo", JsonObject{{"name", "brevlo"}, {"version", BREVLO_VERSION}}},
  });
}

std::variant<JsonValue, JsonRpcError> handle_ping(ServerSession&, const std::optional<JsonValue>&) { return JsonValue(JsonObject{}); }

std::variant<JsonValue, JsonRpcError> handle_tools_list(ServerSession&, const std::optional<JsonValue>&) {
  JsonArray listed;
  for (const Tool& tool : tools()) listed.push_back(tool_listing(tool));
  return JsonValue(JsonObject{{"tools", std::move(listed)}});
}

std::variant<JsonValue, JsonRpcError> handle_tools_call(ServerSession& session, const std::optional<JsonValue>& params) {
  const JsonValue* name = param(params, "name");
  if (!name || name->kind() != JsonValue::Kind::String) {
    return JsonRpcError{kInvalidParams, "invalid params: tools/call needs the tool's name as a string"};
  }
  const Tool* tool = tool_named(name->as_string());
  if (tool == nullptr) return JsonRpcError{kInvalidParams, "unknown tool: " + name->as_string()};

  std::optional<JsonValue> given;
  if (const JsonValue* arguments = param(params, "arguments")) given = *arguments;
  Result<JsonObject> arguments = read_arguments(tool->arguments, given);
  if (!arguments) return tool_result(arguments.error().message, true);

  // A client that sent a progress token hears how the map comes along; the
  // SDKs can then keep waiting on a large tree instead of timing out.
  std::optional<ProgressNotifier> progress;
  if (std::optional<JsonValue> token = progress_token(params); token && session.notifications().send) {
    progress.emplace(std::move(*token), session.notifications().send, session.notifications().progress_interval);
  }
  ToolResult result = tool->handle(session, ToolCall{std::move(*arguments), progress ? &*progress : nullptr});
  return tool_result(std::move(result.text), result.is_error);
}

}  // namespace brevlo

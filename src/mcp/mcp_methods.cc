#include "mcp/mcp_methods.h"

#include <optional>
#include <string>
#include <utility>

#include "mcp/client_roots.h"
#include "mcp/progress_notifications.h"
#include "mcp/request_meta.h"
#include "mcp/tools.h"

namespace brevlo {
namespace {

// How long a client may keep the tool list and the discovery result: both
// are fixed for the life of the process, and a new binary is a new process,
// which clients probe afresh.
constexpr std::uint64_t kListFreshMs = 3600 * 1000;

// The member `key` of `params` when params is an object holding it.
const JsonValue* param(const std::optional<JsonValue>& params, std::string_view key) {
  if (!params || params->kind() != JsonValue::Kind::Object) return nullptr;
  return params->as_object().find(key);
}

JsonValue tool_result(ToolResult result, Revision revision) {
  JsonObject object{
      {"content", JsonArray{JsonObject{{"type", "text"}, {"text", std::move(result.text)}}}},
      {"isError", result.is_error},
  };
  if (result.structured && has_structured_results(revision)) {
    object.set("structuredContent", std::move(*result.structured));
  }
  return object;
}

}  // namespace

std::variant<JsonValue, JsonRpcError> handle_initialize(ServerSession& session, const MethodCall& call) {
  Revision agreed = kNewestHandshakeRevision;
  if (const JsonValue* requested = param(call.params, "protocolVersion");
      requested && requested->kind() == JsonValue::Kind::String) {
    std::optional<Revision> spoken = revision_named(requested->as_string());
    if (spoken && !is_stateless(*spoken)) agreed = *spoken;
  }
  session.agree_on(agreed);
  session.roots().initialized(param(call.params, "capabilities"));
  return JsonValue(JsonObject{
      {"capabilities", JsonObject{{"tools", JsonObject{}}}},
      {"protocolVersion", revision_text(agreed)},
      {"serverInfo", server_info()},
  });
}

std::variant<JsonValue, JsonRpcError> handle_ping(ServerSession&, const MethodCall&) { return JsonValue(JsonObject{}); }

std::variant<JsonValue, JsonRpcError> handle_roots_changed(ServerSession& session, const MethodCall&) {
  session.roots().changed();
  return JsonValue(JsonObject{});
}

std::variant<JsonValue, JsonRpcError> handle_discover(ServerSession&, const MethodCall&) {
  return JsonValue(JsonObject{
      {"supportedVersions", spoken_revisions()},
      {"capabilities", JsonObject{{"tools", JsonObject{}}}},
      {"ttlMs", kListFreshMs},
      {"cacheScope", "public"},
  });
}

std::variant<JsonValue, JsonRpcError> handle_tools_list(ServerSession&, const MethodCall& call) {
  JsonArray listed;
  for (const Tool& tool : tools()) listed.push_back(tool_listing(tool, call.revision));
  JsonObject result{{"tools", std::move(listed)}};
  if (is_stateless(call.revision)) {
    result.set("ttlMs", kListFreshMs);
    result.set("cacheScope", "public");
  }
  return JsonValue(std::move(result));
}

std::variant<JsonValue, JsonRpcError> handle_tools_call(ServerSession& session, const MethodCall& call) {
  const JsonValue* name = param(call.params, "name");
  if (!name || name->kind() != JsonValue::Kind::String) {
    return JsonRpcError{kInvalidParams, "invalid params: tools/call needs the tool's name as a string"};
  }
  const Tool* tool = tool_named(name->as_string());
  if (tool == nullptr) return JsonRpcError{kInvalidParams, "unknown tool: " + name->as_string()};

  std::optional<JsonValue> given;
  if (const JsonValue* arguments = param(call.params, "arguments")) given = *arguments;
  // A call that names no directory maps the client's project: its first root,
  // or the server's working directory.
  const bool names_path =
      given && !given->is_null() && (given->kind() != JsonValue::Kind::Object || given->as_object().find("path"));
  if (takes_path(tool->arguments) && !names_path) {
    std::string directory;
    if (is_stateless(call.revision)) {
      std::variant<std::string, RootsNeeded> found = stateless_project_directory(call.params);
      if (std::holds_alternative<RootsNeeded>(found)) return roots_input_required();
      directory = std::move(std::get<std::string>(found));
    } else {
      directory = session.roots().project_directory(session.notifications().ask);
    }
    JsonObject with_path =
        given && given->kind() == JsonValue::Kind::Object ? std::move(*given).take_object() : JsonObject{};
    with_path.set("path", std::move(directory));
    given = JsonValue(std::move(with_path));
  }
  Result<JsonObject> arguments = read_arguments(tool->arguments, given);
  if (!arguments) return tool_result(ToolResult{arguments.error().message, true}, call.revision);

  // A client that sent a progress token hears how the map comes along; the
  // SDKs can then keep waiting on a large tree instead of timing out.
  std::optional<ProgressNotifier> progress;
  if (std::optional<JsonValue> token = progress_token(call.params); token && session.notifications().send) {
    progress.emplace(std::move(*token), session.notifications().send, session.notifications().progress_interval,
                     call.cancellation);
  }
  ToolResult result = tool->handle(
      session, ToolCall{std::move(*arguments), progress ? &*progress : nullptr, call.cancellation});
  return tool_result(std::move(result), call.revision);
}

}  // namespace brevlo

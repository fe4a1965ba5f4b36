#include "mcp/mcp_methods.h"

#include <algorithm>
#include <string>
#include <utility>

#include "mcp/get_map.h"
#include "mcp/progress_notifications.h"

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

JsonValue get_map_tool() {
  JsonObject path{
      {"type", "string"},
      {"description", "Directory to map; relative paths start at the server's working directory"},
      {"default", "."},
  };
  JsonObject budget{
      {"description", "Token budget (4 bytes of map per token): a count such as 8000, or text such as \"8k\""},
      {"anyOf", JsonArray{JsonObject{{"type", "integer"}, {"minimum", 1}}, JsonObject{{"type", "string"}}}},
      {"default", 32000},
  };
  JsonObject ranking{
      {"type", "string"},
      {"description",
       "How to choose what fits the budget. \"declarations\": files and declarations with the most and longest "
       "declarations first. \"references\": the declarations that the rest of the code uses most, spread across "
       "files and directories, generated and minified code last, long signatures shortened. Default: the "
       "server's setting"},
      {"enum", JsonArray{"declarations", "references"}},
  };
  JsonObject schema{
      {"type", "object"},
      {"properties",
       JsonObject{{"path", std::move(path)}, {"budget", std::move(budget)}, {"ranking", std::move(ranking)}}},
  };
  return JsonObject{
      {"name", "get_map"},
      {"description",
       "Index a source tree (TypeScript/JavaScript, Python, Rust) and return its context map: compact JSON "
       "listing the files' classes, functions, methods and types with kind, line and signature, ranked and "
       "cut to fit a token budget"},
      {"inputSchema", std::move(schema)},
  };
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
  return JsonValue(JsonObject{{"tools", JsonArray{get_map_tool()}}});
}

std::variant<JsonValue, JsonRpcError> handle_tools_call(ServerSession& session, const std::optional<JsonValue>& params) {
  const JsonValue* name = param(params, "name");
  if (!name || name->kind() != JsonValue::Kind::String) {
    return JsonRpcError{kInvalidParams, "invalid params: tools/call needs the tool's name as a string"};
  }
  if (name->as_string() != "get_map") return JsonRpcError{kInvalidParams, "unknown tool: " + name->as_string()};

  std::optional<JsonValue> arguments;
  if (const JsonValue* given = param(params, "arguments"); given && !given->is_null()) arguments = *given;
  // `ranking` belongs to the tool alone: get_map's own params ignore it.
  Ranking ranking = session.options().ranking;
  if (const JsonValue* named = param(arguments, "ranking"); named && !named->is_null()) {
    std::optional<Ranking> chosen;
    if (named->kind() == JsonValue::Kind::String) chosen = ranking_named(named->as_string());
    if (!chosen) return tool_result(R"(invalid ranking: expected "declarations" or "references")", true);
    ranking = *chosen;
  }
  // A client that sent a progress token hears how the map comes along; the
  // SDKs can then keep waiting on a large tree instead of timing out.
  std::optional<ProgressNotifier> progress;
  if (std::optional<JsonValue> token = progress_token(params); token && session.notifications().send) {
    progress.emplace(std::move(*token), session.notifications().send, session.notifications().progress_interval);
  }
  std::variant<std::string, JsonRpcError> text =
      get_map_text(session, arguments, RankingRequest{.ranking = ranking}, progress ? &*progress : nullptr);
  if (auto* error = std::get_if<JsonRpcError>(&text)) return tool_result(std::move(error->message), true);
  return tool_result(std::move(std::get<std::string>(text)), false);
}

}  // namespace brevlo

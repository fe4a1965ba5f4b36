#pragma once

#include <span>
#include <string>
#include <string_view>

#include "indexer/index_options.h"
#include "json/json_value.h"
#include "mcp/server_session.h"
#include "mcp/tool_arguments.h"

namespace brevlo {

// What a tool's handler gets of a call: the arguments as its table read them,
// and where to report progress (null when the client asked for none).
struct ToolCall {
  JsonObject arguments;
  IndexProgress* progress = nullptr;
};

// The one text content of a tool's result; a refusal or failure is a result
// too, flagged as an error, for the model to read.
struct ToolResult {
  std::string text;
  bool is_error = false;
};

// One tool the server offers: what tools/list shows of it, and what runs it.
struct Tool {
  std::string_view name;
  std::string_view description;
  ToolArguments arguments;
  ToolResult (*handle)(ServerSession& session, const ToolCall& call);
};

// Every tool, in the order tools/list gives them.
std::span<const Tool> tools();

// The tool called exactly `name`, or null.
const Tool* tool_named(std::string_view name);

// {"description":..,"inputSchema":..,"name":..}
JsonValue tool_listing(const Tool& tool);

}  // namespace brevlo

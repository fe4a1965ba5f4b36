#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/cancellation.h"
#include "indexer/index_options.h"
#include "json/json_value.h"
#include "mcp/protocol_revision.h"
#include "mcp/server_session.h"
#include "mcp/tool_arguments.h"

namespace brevlo {

// What a tool's handler gets of a call: the arguments as its table read them,
// where to report progress (null when the client asked for none), and the
// flag the client's cancel raises (null when nothing can cancel).
struct ToolCall {
  JsonObject arguments;
  IndexProgress* progress = nullptr;
  const CancellationFlag* cancellation = nullptr;
};

// The one text content of a tool's result; a refusal or failure is a result
// too, flagged as an error, for the model to read. A tool with an output
// schema gives its successful results as structured content too, the same
// JSON as the text.
struct ToolResult {
  std::string text;
  bool is_error = false;
  std::optional<JsonValue> structured = std::nullopt;
};

// What a client may assume of a tool without calling it.
struct ToolHints {
  bool read_only = false;   // changes nothing around it
  bool idempotent = false;  // a repeated call has no further effect
  bool open_world = true;   // reaches beyond the machine (the network, other services)
};

// One tool the server offers: what tools/list shows of it, and what runs it.
struct Tool {
  std::string_view name;
  std::string_view title;
  std::string_view description;
  ToolArguments arguments;
  ToolHints hints;
  // The JSON Schema its structured content follows; null for a tool without.
  JsonValue (*output_schema)() = nullptr;
  ToolResult (*handle)(ServerSession& session, const ToolCall& call) = nullptr;
};

// Every tool, in the order tools/list gives them.
std::span<const Tool> tools();

// The tool called exactly `name`, or null.
const Tool* tool_named(std::string_view name);

// {"description":..,"inputSchema":..,"name":..}, and what `revision` adds:
// from 2025-03-26 the annotations (the title and the hints), from 2025-06-18
// the title and the output schema.
JsonValue tool_listing(const Tool& tool, Revision revision);

}  // namespace brevlo

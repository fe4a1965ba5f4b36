#pragma once

#include <span>

#include "json/json_value.h"
#include "mcp/server_session.h"
#include "mcp/tool_arguments.h"
#include "mcp/tools.h"

namespace brevlo {

// find_uses and related_files: where a name is used, which files go with
// one file. Their rows are in the tools table; these are what the rows hold.

std::span<const ToolArgument> find_uses_arguments();
JsonValue find_uses_schema();
ToolResult call_find_uses(ServerSession& session, const ToolCall& call);

std::span<const ToolArgument> related_files_arguments();
JsonValue related_files_schema();
ToolResult call_related_files(ServerSession& session, const ToolCall& call);

}  // namespace brevlo

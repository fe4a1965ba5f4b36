#pragma once

#include <span>

#include "json/json_value.h"
#include "mcp/server_session.h"
#include "mcp/tool_arguments.h"
#include "mcp/tools.h"

namespace brevlo {

// find_symbol, read_symbol and file_outline: a tree's declarations by name,
// one declaration's text, one file's declarations. Their rows are in the
// tools table; these are what the rows hold.

std::span<const ToolArgument> find_symbol_arguments();
JsonValue find_symbol_schema();
ToolResult call_find_symbol(ServerSession& session, const ToolCall& call);

std::span<const ToolArgument> read_symbol_arguments();
JsonValue read_symbol_schema();
ToolResult call_read_symbol(ServerSession& session, const ToolCall& call);

std::span<const ToolArgument> file_outline_arguments();
JsonValue file_outline_schema();
ToolResult call_file_outline(ServerSession& session, const ToolCall& call);

}  // namespace brevlo

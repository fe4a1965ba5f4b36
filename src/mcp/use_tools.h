#pragma once

#include <cstdint>
#include <span>

#include "json/json_value.h"
#include "mcp/server_session.h"
#include "mcp/tool_arguments.h"
#include "mcp/tools.h"

namespace brevlo {

// find_uses and related_files: where a name is used, which files go with
// one file. Their rows are in the tools table; these are what the rows hold.

// Text that one find_uses call parses at most, to list uses and to count
// those past the list together: parsing runs at a few megabytes a second,
// and a name used in thousands of files (next's compiled bundles among them)
// took seconds. Past it, the list stops short of the budget and the count
// says "at least". Counted in bytes, not time, so that the answer is the
// same on any machine at any load.
inline constexpr std::uint64_t kParsedUseBytes = std::uint64_t{512} << 10;

std::span<const ToolArgument> find_uses_arguments();
JsonValue find_uses_schema();
ToolResult call_find_uses(ServerSession& session, const ToolCall& call);

std::span<const ToolArgument> related_files_arguments();
JsonValue related_files_schema();
ToolResult call_related_files(ServerSession& session, const ToolCall& call);

}  // namespace brevlo

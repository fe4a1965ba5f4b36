#pragma once

#include "common/error.h"

namespace brevlo {

// Serves newline-delimited JSON-RPC on standard input and output until input
// ends (success) or a read or write fails (the error).
Status run_mcp_server();

}  // namespace brevlo

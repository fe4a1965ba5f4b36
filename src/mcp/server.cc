#include "mcp/server.h"

#include <unistd.h>

namespace brevlo {

// Placeholder until the JSON-RPC server lands: reads standard input to its end.
Status run_mcp_server() {
  char buffer[4096];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return {};
}

}  // namespace brevlo

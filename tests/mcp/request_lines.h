#pragma once

#include <string>

#include "mcp/server.h"

namespace brevlo::testing {

// What a table of request lines expects when the line gets no answer.
inline constexpr const char* kNone = "(no response)";

// One request line and the response line it gets, or kNone.
struct Case {
  std::string line;
  std::string response;
};

// The response of a fresh server session.
inline std::string respond(const std::string& line, const ServerOptions& options = {}) {
  ServerSession session(options);
  return handle_request_line(session, line).value_or(kNone);
}

}  // namespace brevlo::testing

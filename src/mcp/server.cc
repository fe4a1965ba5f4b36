#include "mcp/server.h"

#include <malloc.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <variant>

#include "common/output.h"
#include "common/utf8.h"
#include "mcp/get_map.h"
#include "mcp/json_rpc_request.h"
#include "json/json_writer.h"
#include "mcp/line_reader.h"
#include "mcp/mcp_methods.h"

namespace brevlo {
namespace {

// Holds the locks of standard output and then standard input for the whole
// run, so nothing else in the process can interleave with the protocol.
class StreamLocks {
 public:
  StreamLocks() {
    ::flockfile(stdout);
    ::flockfile(stdin);
  }
  ~StreamLocks() {
    ::funlockfile(stdin);
    ::funlockfile(stdout);
  }
  StreamLocks(const StreamLocks&) = delete;
  StreamLocks& operator=(const StreamLocks&) = delete;
};

struct Method {
  std::string_view name;
  std::variant<JsonValue, JsonRpcError> (*handle)(ServerSession& session, const std::optional<JsonValue>& params);
};

// Method names are compared byte for byte, case included.
constexpr Method kMethods[] = {
    {"get_map", handle_get_map},
    {"initialize", handle_initialize},
    {"ping", handle_ping},
    {"tools/list", handle_tools_list},
    {"tools/call", handle_tools_call},
};

std::string_view without_line_end(std::string_view line) {
  if (line.ends_with('\n')) {
    line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return line;
}

// Hands the memory freed by a request back to the system. The allocator would
// otherwise keep the high-water mark of the largest request so far (measured:
// +28% after a few requests on a small tree), and a server lives long.
void release_free_memory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

// malloc_trim gives back the free pages of every arena but leaves the top of
// an indexing thread's own arena, which the allocator keeps up to a threshold
// that it raises after each large block it frees: at its default a server with
// two indexing threads grew from 6.1 to 9.2 MiB over 30 requests on a small
// tree. A fixed threshold trims those tops as they are freed.
void keep_trim_threshold_fixed() {
#ifdef __GLIBC__
  ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

// Reads and answers one request line; false at the end of input.
Result<bool> serve_next_line(ServerSession& session, LineReader& input) {
  std::optional<std::string> response;
  {
    Result<std::optional<std::string>> line = input.next_line();
    if (!line) return line.error();
    if (!*line) return false;
    if (!is_valid_utf8(**line)) return Error("stream did not contain valid UTF-8");
    response = handle_request_line(session, without_line_end(**line));
  }
  // All that the request used but its answer is freed by now.
  release_free_memory();
  if (!response) return true;
  // Written straight to the descriptor, so the response is on its way to the
  // client before the next line is read.
  response->push_back('\n');
  if (Status written = write_all(STDOUT_FILENO, *response); !written) return written.error();
  return true;
}

}  // namespace

std::string error_response(const std::optional<JsonValue>& id, std::int64_t code, std::string_view message) {
  JsonObject error;
  error.set("code", JsonValue(code));
  error.set("message", message);
  JsonObject response;
  response.set("error", std::move(error));
  response.set("id", id ? *id : JsonValue());
  response.set("jsonrpc", "2.0");
  return to_json(JsonValue(std::move(response)));
}

std::string success_response(const JsonValue& id, JsonValue result) {
  JsonObject response;
  response.set("id", id);
  response.set("jsonrpc", "2.0");
  // Taken by value and moved: a result holds a whole map text.
  response.set("result", std::move(result));
  return to_json(JsonValue(std::move(response)));
}

std::optional<std::string> handle_request_line(ServerSession& session, std::string_view line) {
  Result<JsonRpcRequest> request = read_json_rpc_request(line);
  // The id of a line that cannot be read is unknown, so it is answered even
  // though it might have been meant as a notification.
  if (!request) return error_response(std::nullopt, kParseError, "invalid JSON: " + request.error().message);

  const std::optional<JsonValue>& id = request->id;
  const auto* method = std::find_if(std::begin(kMethods), std::end(kMethods),
                                    [&](const Method& m) { return m.name == request->method; });
  if (method == std::end(kMethods)) {
    if (!id) return std::nullopt;
    return error_response(id, kMethodNotFound, "unknown method: " + request->method);
  }
  // A notification still does the work; only the answer is dropped.
  std::variant<JsonValue, JsonRpcError> outcome = method->handle(session, request->params);
  if (!id) return std::nullopt;
  if (auto* error = std::get_if<JsonRpcError>(&outcome)) return error_response(id, error->code, error->message);
  return success_response(*id, std::move(std::get<JsonValue>(outcome)));
}

Status run_mcp_server(const ServerOptions& options) {
  // Notifications go out the way responses do, straight to the descriptor as
  // one write each, so every one is a whole line the client sees at once. A
  // failed write is left to the response that follows, which meets the same
  // fault and ends the server.
  Notifications notifications{.send = [](std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    (void)write_all(STDOUT_FILENO, text);
  }};
  keep_trim_threshold_fixed();
  ServerSession session(options, std::move(notifications));
  StreamLocks locks;
  LineReader input(STDIN_FILENO);
  while (true) {
    Result<bool> served = serve_next_line(session, input);
    if (!served) return served.error();
    if (!*served) return {};
  }
}

}  // namespace brevlo

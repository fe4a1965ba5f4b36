#include "mcp/server.h"

#include <malloc.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <variant>

#include "common/output.h"
#include "mcp/get_map.h"
#include "mcp/json_rpc_request.h"
#include "json/json_writer.h"
#include "mcp/line_reader.h"
#include "mcp/mcp_methods.h"
#include "mcp/request_meta.h"
#include "mcp/request_queue.h"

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

// Which requests a method serves: those of the revisions with a handshake,
// those of every revision, or only those that name their revision in
// `_meta`, of whatever era (server/discover: a client that probes with an
// older revision still learns what is spoken). The plain get_map method
// stands apart from the protocol and answers every request alike.
enum class Served : std::uint8_t { Handshake, Both, Named, Plain };

struct Method {
  std::string_view name;
  std::variant<JsonValue, JsonRpcError> (*handle)(ServerSession& session, const MethodCall& call);
  Served served;
};

// Method names are compared byte for byte, case included.
constexpr Method kMethods[] = {
    {"get_map", handle_get_map, Served::Plain},
    {"initialize", handle_initialize, Served::Handshake},
    {"notifications/roots/list_changed", handle_roots_changed, Served::Handshake},
    {"ping", handle_ping, Served::Handshake},
    {"server/discover", handle_discover, Served::Named},
    {"tools/list", handle_tools_list, Served::Both},
    {"tools/call", handle_tools_call, Served::Both},
};

const Method* method_named(std::string_view name) {
  const auto* method = std::find_if(std::begin(kMethods), std::end(kMethods),
                                    [&](const Method& m) { return m.name == name; });
  return method == std::end(kMethods) ? nullptr : method;
}

bool serves(const Method& method, Revision revision) {
  switch (method.served) {
    case Served::Handshake: return !is_stateless(revision);
    case Served::Both:
    case Served::Named:
    case Served::Plain: return true;
  }
  return false;
}

// How long a request waits for the client to answer the server's own
// request (its roots) before going on without: a client answers at once, and
// one that never does costs each session one wait.
constexpr std::chrono::seconds kClientAnswerWait{10};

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

// Answers what the reader queues, in order, until input ends or fails (and
// the reader is done), or a write fails. A request cancelled while it ran
// gets no answer.
Status serve_requests(ServerSession& session, RequestQueue& queue, bool& reader_done) {
  while (true) {
    Incoming incoming = queue.take();
    reader_done = !std::holds_alternative<Result<JsonRpcRequest>>(incoming);
    if (std::holds_alternative<InputEnded>(incoming)) return {};
    if (auto* failed = std::get_if<InputFailed>(&incoming)) return failed->error;
    std::optional<std::string> response =
        handle_request(session, std::get<Result<JsonRpcRequest>>(incoming), &queue.cancellation());
    if (!queue.finish() && response) {
      // Written straight to the descriptor, so the response is on its way to
      // the client before the next request starts.
      response->push_back('\n');
      if (Status written = write_all(STDOUT_FILENO, *response); !written) return written.error();
    }
    response.reset();
    // All that the request used is freed by now. A request already waiting
    // (the one behind a cancel, say) would fault those pages straight back
    // in, so they go back once the server is idle.
    if (queue.nothing_waiting()) release_free_memory();
  }
}

}  // namespace

std::string error_response(const std::optional<JsonValue>& id, std::int64_t code, std::string_view message,
                           const std::optional<JsonValue>& data) {
  JsonObject error;
  error.set("code", JsonValue(code));
  error.set("message", message);
  if (data) error.set("data", *data);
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

std::optional<std::string> handle_request(ServerSession& session, const Result<JsonRpcRequest>& request,
                                          const CancellationFlag* cancellation) {
  // The id of a line that cannot be read is unknown, so it is answered even
  // though it might have been meant as a notification.
  if (!request) return error_response(std::nullopt, kParseError, "invalid JSON: " + request.error().message);

  const std::optional<JsonValue>& id = request->id;
  const Method* method = method_named(request->method);
  Revision revision = session.handshake_revision();
  if (method == nullptr || method->served != Served::Plain) {
    // The revision is judged before the method, as a stateless client
    // expects: an unsupported one is what it must hear first.
    std::variant<Revision, JsonRpcError> named = request_revision(
        request->params, revision, method != nullptr && method->served == Served::Named);
    if (auto* error = std::get_if<JsonRpcError>(&named)) {
      if (!id) return std::nullopt;
      return error_response(id, error->code, error->message, error->data);
    }
    revision = std::get<Revision>(named);
  }
  if (method == nullptr || !serves(*method, revision)) {
    if (!id) return std::nullopt;
    return error_response(id, kMethodNotFound, "unknown method: " + request->method);
  }
  // A notification still does the work; only the answer is dropped.
  std::variant<JsonValue, JsonRpcError> outcome =
      method->handle(session, MethodCall{request->params, revision, cancellation});
  if (!id) return std::nullopt;
  if (auto* error = std::get_if<JsonRpcError>(&outcome)) {
    return error_response(id, error->code, error->message, error->data);
  }
  JsonValue& result = std::get<JsonValue>(outcome);
  if (method->served != Served::Plain && is_stateless(revision)) complete_stateless_result(result);
  return success_response(*id, std::move(result));
}

std::optional<std::string> handle_request_line(ServerSession& session, std::string_view line) {
  return handle_request(session, read_json_rpc_request(line));
}

Status run_mcp_server(const ServerOptions& options) {
  // Someone who starts the server by hand in a terminal is told what it waits
  // for; a client, which pipes its input, is not.
  if (::isatty(STDIN_FILENO) == 1) {
    (void)write_all(STDERR_FILENO,
                    "brevlo mcp: waiting for JSON-RPC requests on standard input, one per line (Ctrl-D ends)\n");
  }
  // Notifications go out the way responses do, straight to the descriptor as
  // one write each, so every one is a whole line the client sees at once. A
  // failed write is left to the response that follows, which meets the same
  // fault and ends the server.
  auto line_to = [](int fd) {
    return [fd](std::string_view line) {
      std::string text(line);
      text.push_back('\n');
      (void)write_all(fd, text);
    };
  };
  const NotificationSink send = line_to(STDOUT_FILENO);
  // Shared with the reader thread, which may outlive this call (below).
  auto queue = std::make_shared<RequestQueue>();
  // The server's own requests, numbered in ids no client request is likely
  // to share; their answers come back through the reader.
  ClientQuestion ask = [queue, send, asked = std::uint64_t{0}](std::string_view method) mutable {
    const JsonValue id("brevlo-" + std::to_string(++asked));
    queue->expect_answer(id);
    send(to_json(JsonValue(JsonObject{{"id", id}, {"jsonrpc", "2.0"}, {"method", std::string(method)}})));
    return queue->await_answer(id, kClientAnswerWait);
  };
  Notifications notifications{.send = send, .diagnostics = line_to(STDERR_FILENO), .ask = std::move(ask)};
  keep_trim_threshold_fixed();
  ServerSession session(options, std::move(notifications));
  StreamLocks locks;
  std::thread reader([queue] {
    LineReader input(STDIN_FILENO);
    read_requests(input, *queue);
  });
  bool reader_done = false;
  Status served = serve_requests(session, *queue, reader_done);
  // Ended by input, the reader has queued that end and returns. Ended by a
  // failed write, the reader may be waiting on a client that sends nothing
  // more: it is left to the process's exit, holding nothing but the queue.
  if (reader_done) {
    reader.join();
  } else {
    reader.detach();
  }
  return served;
}

}  // namespace brevlo

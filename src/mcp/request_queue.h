#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>

#include "common/cancellation.h"
#include "common/error.h"
#include "mcp/client_answer.h"
#include "mcp/json_rpc_request.h"
#include "json/json_value.h"
#include "mcp/line_reader.h"

namespace brevlo {

// Input has ended: what came before it is answered, then the server ends.
struct InputEnded {};

// Reading failed, or a line was not UTF-8: what came before it is answered,
// then the server ends with the error.
struct InputFailed {
  Error error;
};

// One line as read: the request, or why the line is not one.
using Incoming = std::variant<Result<JsonRpcRequest>, InputEnded, InputFailed>;

// Carries what a reader thread takes from the client to the thread that
// answers, in arrival order, one request at a time; a cancel from the client
// reaches the request in progress through its flag, or takes a waiting
// request out before it starts.
class RequestQueue {
 public:
  // Reader side: one more line, or the end of input.
  void push(Incoming incoming);

  // Reader side: the client cancelled the request `id`. The request in
  // progress with that id has its flag raised; otherwise the first waiting
  // request with that id is dropped. Any other id (unknown, or of a request
  // already answered) changes nothing.
  void cancel(const JsonValue& id);

  // Answering side: the next line read, waiting for it. The request taken is
  // in progress until `finish`, and the flag is lowered as it starts.
  Incoming take();

  // Raised when the request in progress is cancelled; the work looks at it.
  const CancellationFlag& cancellation() const { return cancellation_; }

  // Answering side: the request in progress is done. True when it was
  // cancelled, so its answer must not be sent; a cancel that comes after
  // this finds it answered.
  bool finish();

  // Answering side: no line is waiting to be taken.
  bool nothing_waiting();

  // Answering side, before the server sends the client a request: its answer
  // is to be kept for await_answer.
  void expect_answer(const JsonValue& id);

  // Reader side: the client's answer to a request of the server's. False
  // when no request with its id waits for one: the line is then taken as any
  // other.
  bool answer(ClientAnswer answer);

  // Answering side: the answer to the request `id`, once it comes; none when
  // `wait` passes first or the request in progress is cancelled.
  std::optional<Result<JsonValue>> await_answer(const JsonValue& id, std::chrono::milliseconds wait);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Incoming> waiting_;
  std::optional<JsonValue> in_progress_;  // the id of the request being answered
  CancellationFlag cancellation_;
  // The server's own request to the client, while its answer is awaited.
  std::optional<JsonValue> expected_;
  std::optional<Result<JsonValue>> answer_;
};

// The reader thread's loop: every line of `input` goes to `queue`, except the
// client's notifications/cancelled, which are acted on at once. Returns once
// input has ended or failed, after pushing that.
void read_requests(LineReader& input, RequestQueue& queue);

// `line` without its line feed, and without the carriage return before it.
std::string_view without_line_end(std::string_view line);

}  // namespace brevlo

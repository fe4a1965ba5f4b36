#include "mcp/request_queue.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/utf8.h"

namespace brevlo {
namespace {

bool has_id(const Incoming& incoming, const JsonValue& id) {
  const auto* request = std::get_if<Result<JsonRpcRequest>>(&incoming);
  return request != nullptr && request->ok() && (*request)->id == id;
}

// The id a notifications/cancelled names, when the line is one and names one.
std::optional<JsonValue> cancelled_id(const JsonRpcRequest& request) {
  if (request.id || request.method != "notifications/cancelled") return std::nullopt;
  if (!request.params || request.params->kind() != JsonValue::Kind::Object) return std::nullopt;
  const JsonValue* id = request.params->as_object().find("requestId");
  if (id == nullptr) return std::nullopt;
  return *id;
}

}  // namespace

void RequestQueue::push(Incoming incoming) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(incoming));
  }
  arrived_.notify_one();
}

void RequestQueue::cancel(const JsonValue& id) {
  std::lock_guard lock(mutex_);
  if (in_progress_ == id) {
    cancellation_.raise();
    // A request waiting on the client's answer stops waiting.
    arrived_.notify_all();
    return;
  }
  auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [&](const Incoming& item) { return has_id(item, id); });
  if (waiting != waiting_.end()) waiting_.erase(waiting);
}

Incoming RequestQueue::take() {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [&] { return !waiting_.empty(); });
  Incoming next = std::move(waiting_.front());
  waiting_.pop_front();
  in_progress_.reset();
  if (const auto* request = std::get_if<Result<JsonRpcRequest>>(&next); request && request->ok()) {
    in_progress_ = (*request)->id;
  }
  cancellation_.lower();
  return next;
}

bool RequestQueue::finish() {
  std::lock_guard lock(mutex_);
  in_progress_.reset();
  return cancellation_.raised();
}

std::string_view without_line_end(std::string_view line) {
  if (line.ends_with('\n')) {
    line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return line;
}

void read_requests(LineReader& input, RequestQueue& queue) {
  while (true) {
    Result<std::optional<std::string>> line = input.next_line();
    if (!line) return queue.push(InputFailed{line.error()});
    if (!*line) return queue.push(InputEnded{});
    if (!is_valid_utf8(**line)) return queue.push(InputFailed{Error("stream did not contain valid UTF-8")});
    Result<JsonRpcRequest> request = read_json_rpc_request(without_line_end(**line));
    // An answer to the server's own request is no request; an answer nobody
    // waits for is read, and refused, as before.
    if (!request) {
      if (std::optional<ClientAnswer> answer = read_client_answer(without_line_end(**line));
          answer && queue.answer(std::move(*answer))) {
        continue;
      }
    }
    // A cancel is a notification, never answered; it acts now rather than in
    // its turn, since its turn would come after the request it stops.
    if (request) {
      if (std::optional<JsonValue> id = cancelled_id(*request)) {
        queue.cancel(*id);
        continue;
      }
    }
    queue.push(std::move(request));
  }
}

bool RequestQueue::nothing_waiting() {
  std::lock_guard lock(mutex_);
  return waiting_.empty();
}

void RequestQueue::expect_answer(const JsonValue& id) {
  std::lock_guard lock(mutex_);
  expected_ = id;
  answer_.reset();
}

bool RequestQueue::answer(ClientAnswer answer) {
  {
    std::lock_guard lock(mutex_);
    if (!expected_ || *expected_ != answer.id) return false;
    answer_ = std::move(answer.result);
  }
  arrived_.notify_all();
  return true;
}

std::optional<Result<JsonValue>> RequestQueue::await_answer(const JsonValue& id, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, wait, [&] { return answer_.has_value() || cancellation_.raised(); });
  std::optional<Result<JsonValue>> answer = std::move(answer_);
  answer_.reset();
  // A late answer finds no request waiting and is refused like any stray line.
  if (expected_ == id) expected_.reset();
  return answer;
}

}  // namespace brevlo

#include "mcp/request_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using testing::TempTree;

// "method#id" for a request ("method#-" without an id), "invalid" for a line
// that is not a request, "end", or "failed: message".
std::string describe(const Incoming& incoming) {
  if (std::holds_alternative<InputEnded>(incoming)) return "end";
  if (const auto* failed = std::get_if<InputFailed>(&incoming)) return "failed: " + failed->error.message;
  const auto& request = std::get<Result<JsonRpcRequest>>(incoming);
  if (!request) return "invalid";
  return request->method + "#" + (request->id ? to_json(*request->id) : "-");
}

struct Step {
  enum Op { Push, Cancel, Take, Finish } op;
  // Push: the request line. Cancel: the id as JSON. Take: what is taken,
  // as `describe` gives it. Finish: "cancelled" or "answered".
  std::string text;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(RequestQueue, CancelsTheRequestInProgressOrAWaitingOne) {
  const Case cases[] = {
      {"a cancel of the request in progress raises its flag",
       {{Step::Push, R"({"method":"a","id":1})"}, {Step::Take, "a#1"}, {Step::Cancel, "1"},
        {Step::Finish, "cancelled"}}},
      {"an unknown id changes nothing",
       {{Step::Push, R"({"method":"a","id":1})"}, {Step::Take, "a#1"}, {Step::Cancel, "2"},
        {Step::Finish, "answered"}}},
      {"ids compare as JSON values",
       {{Step::Push, R"({"method":"a","id":"1"})"}, {Step::Take, "a#\"1\""}, {Step::Cancel, "1"},
        {Step::Cancel, "[\"1\"]"}, {Step::Finish, "answered"}}},
      {"an object id compares whole, whatever its member order",
       {{Step::Push, R"({"method":"a","id":{"x":1,"y":2}})"}, {Step::Take, R"(a#{"x":1,"y":2})"},
        {Step::Cancel, R"({"y":2,"x":1})"}, {Step::Finish, "cancelled"}}},
      {"a notification in progress cannot be cancelled",
       {{Step::Push, R"({"method":"a"})"}, {Step::Take, "a#-"}, {Step::Cancel, "null"}, {Step::Finish, "answered"}}},
      {"a cancel after the answer finds nothing, and the next request starts lowered",
       {{Step::Push, R"({"method":"a","id":1})"}, {Step::Push, R"({"method":"b","id":1})"}, {Step::Take, "a#1"},
        {Step::Finish, "answered"}, {Step::Take, "b#1"}, {Step::Finish, "answered"}, {Step::Cancel, "1"},
        {Step::Push, R"({"method":"c","id":2})"}, {Step::Take, "c#2"}, {Step::Finish, "answered"}}},
      {"the flag of a cancelled request is lowered for the next",
       {{Step::Push, R"({"method":"a","id":1})"}, {Step::Push, R"({"method":"b","id":2})"}, {Step::Take, "a#1"},
        {Step::Cancel, "1"}, {Step::Cancel, "1"}, {Step::Finish, "cancelled"}, {Step::Take, "b#2"},
        {Step::Finish, "answered"}}},
      {"a waiting request is taken out before it starts",
       {{Step::Push, R"({"method":"a","id":1})"}, {Step::Push, R"({"method":"b","id":2})"},
        {Step::Push, R"({"method":"c","id":3})"}, {Step::Take, "a#1"}, {Step::Cancel, "2"},
        {Step::Finish, "answered"}, {Step::Take, "c#3"}, {Step::Finish, "answered"}}},
      {"before anything is taken",
       {{Step::Push, R"({"method":"a","id":1})"}, {Step::Cancel, "1"}, {Step::Push, R"({"method":"b","id":2})"},
        {Step::Take, "b#2"}, {Step::Finish, "answered"}}},
      {"the request in progress before a waiting one with the same id",
       {{Step::Push, R"({"method":"a","id":1})"}, {Step::Push, R"({"method":"b","id":1})"}, {Step::Take, "a#1"},
        {Step::Cancel, "1"}, {Step::Finish, "cancelled"}, {Step::Take, "b#1"}, {Step::Finish, "answered"}}},
      {"of two waiting requests with one id, the first",
       {{Step::Push, R"({"method":"a","id":1})"}, {Step::Push, R"({"method":"b","id":1})"}, {Step::Cancel, "1"},
        {Step::Take, "b#1"}, {Step::Finish, "answered"}}},
      {"lines that are not requests, and notifications, keep their turn",
       {{Step::Push, "[1,"}, {Step::Push, R"({"method":"n"})"}, {Step::Push, R"({"method":"a","id":1})"},
        {Step::Cancel, "null"}, {Step::Take, "invalid"}, {Step::Finish, "answered"}, {Step::Take, "n#-"},
        {Step::Finish, "answered"}, {Step::Take, "a#1"}, {Step::Finish, "answered"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestQueue queue;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.text);
      switch (step.op) {
        case Step::Push:
          queue.push(read_json_rpc_request(step.text));
          break;
        case Step::Cancel: {
          Result<JsonValue> id = parse_json_value(step.text);
          ASSERT_TRUE(id.ok());
          queue.cancel(*id);
          break;
        }
        case Step::Take:
          EXPECT_EQ(describe(queue.take()), step.text);
          EXPECT_FALSE(queue.cancellation().raised());
          break;
        case Step::Finish: {
          const bool raised = queue.cancellation().raised();
          EXPECT_EQ(queue.finish() ? "cancelled" : "answered", step.text);
          EXPECT_EQ(raised, step.text == "cancelled");
          break;
        }
      }
    }
  }
}

// The server gives freed memory back only when no line waits: a request
// taken out by its cancel no longer counts.
TEST(RequestQueue, ToldWhetherALineWaits) {
  RequestQueue queue;
  EXPECT_TRUE(queue.nothing_waiting());
  queue.push(read_json_rpc_request(R"({"method":"a","id":1})"));
  queue.push(read_json_rpc_request(R"({"method":"b","id":2})"));
  EXPECT_EQ(describe(queue.take()), "a#1");
  EXPECT_FALSE(queue.nothing_waiting());
  queue.cancel(*parse_json_value("2"));
  EXPECT_FALSE(queue.finish());
  EXPECT_TRUE(queue.nothing_waiting());
}

// The reader over a file of lines: what the answering side takes.
std::vector<std::string> read_all(const std::string& input) {
  TempTree files;
  files.write("in", input);
  const int fd = ::open(files.path("in").c_str(), O_RDONLY);
  LineReader reader(fd);
  RequestQueue queue;
  read_requests(reader, queue);
  ::close(fd);
  std::vector<std::string> taken;
  while (true) {
    taken.push_back(describe(queue.take()));
    if (taken.back() == "end" || taken.back().starts_with("failed")) return taken;
    (void)queue.finish();
  }
}

TEST(RequestQueue, ReaderActsOnCancelsAndQueuesTheRest) {
  struct ReadCase {
    std::string input;
    std::vector<std::string> taken;
  };
  const ReadCase cases[] = {
      {"", {"end"}},
      {"\n", {"invalid", "end"}},
      {"{\"method\":\"a\",\"id\":1}\r\n{\"method\":\"b\"}", {"a#1", "b#-", "end"}},
      // Cancels of waiting requests take them out; a cancel is never queued.
      {R"({"method":"a","id":1}
{"method":"b","id":2}
{"method":"notifications/cancelled","params":{"requestId":2,"reason":"late"}}
{"method":"notifications/cancelled","params":{"requestId":9}}
{"method":"c","id":3}
)",
       {"a#1", "c#3", "end"}},
      // Cancels without an id to name are queued as the notifications they
      // are (and so never answered); one that is itself a request is queued
      // like any request (and answered as an unknown method).
      {R"({"method":"notifications/cancelled"}
{"method":"notifications/cancelled","params":[1]}
{"method":"notifications/cancelled","params":{"requestId":1},"id":1}
{"method":"a","id":1}
)",
       {"notifications/cancelled#-", "notifications/cancelled#-", "notifications/cancelled#1", "a#1", "end"}},
      // A line that is not UTF-8 ends the reading after what came before.
      {"{\"method\":\"a\",\"id\":1}\n\"\xFF\"\n{\"method\":\"b\",\"id\":2}\n",
       {"a#1", "failed: stream did not contain valid UTF-8"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(read_all(c.input), c.taken);
  }
}

// The client's answer to the server's own request reaches the request that
// waits for it, from the reader's thread; any other answer is a line like
// any other, refused as a request; a cancel ends the wait.
TEST(RequestQueue, AnswersReachTheRequestThatWaits) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  RequestQueue queue;
  std::thread reader_thread([&] {
    LineReader reader(pipe_fds[0]);
    read_requests(reader, queue);
  });
  auto send = [&](const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(pipe_fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  const auto outcome = [](const std::optional<Result<JsonValue>>& answer) -> std::string {
    if (!answer) return "none";
    return *answer ? to_json(**answer) : "error: " + answer->error().message;
  };
  // Bounds that only a lost answer reaches.
  constexpr std::chrono::seconds kLong{60};

  send(R"({"method":"tools/call","id":1})");
  EXPECT_EQ(describe(queue.take()), "tools/call#1");
  const JsonValue asked("brevlo-1");
  queue.expect_answer(asked);
  send(R"({"jsonrpc":"2.0","id":"other","result":{}})");
  send(R"({"method":"later","id":2})");
  send(R"({"jsonrpc":"2.0","id":"brevlo-1","result":{"roots":[]}})");
  EXPECT_EQ(outcome(queue.await_answer(asked, kLong)), R"({"roots":[]})");
  EXPECT_FALSE(queue.finish());
  // The stray answer and the request behind it wait in their order.
  EXPECT_EQ(describe(queue.take()), "invalid");
  (void)queue.finish();
  EXPECT_EQ(describe(queue.take()), "later#2");

  const JsonValue refused("brevlo-2");
  queue.expect_answer(refused);
  send(R"({"jsonrpc":"2.0","id":"brevlo-2","error":{"code":-32601,"message":"no roots here"}})");
  EXPECT_EQ(outcome(queue.await_answer(refused, kLong)), "error: the client answered with an error: no roots here");
  // Once answered, the same id is a stray line.
  send(R"({"jsonrpc":"2.0","id":"brevlo-2","result":{}})");
  (void)queue.finish();
  EXPECT_EQ(describe(queue.take()), "invalid");
  (void)queue.finish();

  send(R"({"method":"tools/call","id":3})");
  EXPECT_EQ(describe(queue.take()), "tools/call#3");
  queue.expect_answer(JsonValue("brevlo-3"));
  EXPECT_EQ(outcome(queue.await_answer(JsonValue("brevlo-3"), std::chrono::milliseconds(1))), "none");
  queue.expect_answer(JsonValue("brevlo-4"));
  send(R"({"method":"notifications/cancelled","params":{"requestId":3}})");
  EXPECT_EQ(outcome(queue.await_answer(JsonValue("brevlo-4"), kLong)), "none");
  EXPECT_TRUE(queue.finish());

  ::close(pipe_fds[1]);
  EXPECT_EQ(describe(queue.take()), "end");
  reader_thread.join();
  ::close(pipe_fds[0]);
}

// The reader on its own thread while the answering thread works: a cancel
// written while a request is in progress reaches the work through the flag.
TEST(RequestQueue, CancelReachesTheWorkFromTheReaderThread) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  RequestQueue queue;
  std::thread reader_thread([&] {
    LineReader reader(pipe_fds[0]);
    read_requests(reader, queue);
  });
  auto send = [&](const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(pipe_fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  for (int round = 0; round < 20; ++round) {
    const std::string id = std::to_string(round);
    send(R"({"method":"work","id":)" + id + "}");
    EXPECT_EQ(describe(queue.take()), "work#" + id);
    send(R"({"method":"notifications/cancelled","params":{"requestId":)" + id + "}}");
    // The work: steps until the flag is raised, within a bound that only a
    // lost cancel reaches.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!queue.cancellation().raised() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    EXPECT_TRUE(queue.finish());
  }
  ::close(pipe_fds[1]);
  EXPECT_EQ(describe(queue.take()), "end");
  reader_thread.join();
  ::close(pipe_fds[0]);
}

}  // namespace
}  // namespace brevlo

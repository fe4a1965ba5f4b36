// Whole server runs: run_mcp_server in a child process whose standard streams
// are files or pipes set up by the test, ending the way the mcp command does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "context_map/context_map_json.h"
#include "json/json_string.h"
#include "indexer/build_context_map.h"
#include "support/temp_tree.h"
#include "mcp/server.h"

namespace brevlo {
namespace {

using testing::TempTree;

struct Outcome {
  int status = -1;
  std::string output;
  std::string error;
};

// Runs the server in a child with `input` on fd 0 and files on fds 1 and 2.
// `setup` runs in the child after the redirection and may change the streams.
// Status and error line as the mcp command gives them.
Outcome run_server(const std::string& input, const std::function<void()>& setup = {}) {
  TempTree files;
  files.write("in", input);
  files.write("out");
  files.write("err");
  // Output still buffered would otherwise also leave from the child, whose
  // exit flushes it under some runtimes (ThreadSanitizer's).
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    ::dup2(::open(files.path("in").c_str(), O_RDONLY), STDIN_FILENO);
    ::dup2(::open(files.path("out").c_str(), O_WRONLY), STDOUT_FILENO);
    ::dup2(::open(files.path("err").c_str(), O_WRONLY), STDERR_FILENO);
    if (setup) setup();
    Status served = run_mcp_server();
    if (served) ::_exit(0);
    const std::string line = "MCP server error: " + served.error().message + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(1);
  }
  Outcome outcome;
  int wait_status = 0;
  EXPECT_EQ(::waitpid(child, &wait_status, 0), child);
  EXPECT_TRUE(WIFEXITED(wait_status)) << "server child did not exit normally";
  if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
  auto slurp = [&](const char* name) {
    std::ifstream in(files.path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  outcome.output = slurp("out");
  outcome.error = slurp("err");
  return outcome;
}

std::string unknown(const std::string& id, const std::string& method) {
  return R"({"error":{"code":-32601,"message":"unknown method: )" + method + R"("},"id":)" + id +
         R"(,"jsonrpc":"2.0"})" + "\n";
}

TEST(ServerSession, AnswersEachRequestLineInOrder) {
  TempTree tree;
  tree.write("m.py", "def main():\n    pass\n");
  Result<FittedMap> fitted = build_context_map(tree.root(), 8000);
  ASSERT_TRUE(fitted.ok());
  std::string map_response = R"({"id":"m","jsonrpc":"2.0","result":{"map":)";
  append_json_string(map_response, *serialize_context_map(fitted->map));
  map_response += "}}\n";
  ASSERT_NE(map_response.find("main"), std::string::npos);

  const std::string input =
      "{\"method\":\"nope\",\"id\":1}\n"
      "{\"method\":\"nope\"}\n"                                    // notification: nothing
      "\n"                                                         // empty line
      "{\"method\":\"nope\",\"id\":2}\r\n"                         // CRLF
      "not json\n"
      "{\"method\":\"get_map\",\"params\":{\"path\":\"" + tree.root() + "\",\"budget\":\"8k\"}}\n"  // notification
      "   \r\n"
      "[\"get_map\",{\"path\":\"" + tree.root() + "\",\"budget\":8000},\"m\"]\n"
      "{\"method\":\"nope\",\"id\":3}";                            // last line without LF
  const Outcome outcome = run_server(input);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.output,
            unknown("1", "nope") +
                R"({"error":{"code":-32700,"message":"invalid JSON: EOF while parsing a value at line 1 column 0"},"id":null,"jsonrpc":"2.0"})"
                "\n" +
                unknown("2", "nope") +
                R"({"error":{"code":-32700,"message":"invalid JSON: expected ident at line 1 column 2"},"id":null,"jsonrpc":"2.0"})"
                "\n"
                R"({"error":{"code":-32700,"message":"invalid JSON: EOF while parsing a value at line 1 column 3"},"id":null,"jsonrpc":"2.0"})"
                "\n" +
                map_response + unknown("3", "nope"));
}

TEST(ServerSession, EndsQuietlyAtEndOfInput) {
  for (const std::string input : {"", "{\"method\":\"nope\"}\n", "{\"method\":\"nope\",\"id\":null}"}) {
    SCOPED_TRACE(input);
    const Outcome outcome = run_server(input);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.error, "");
  }
}

TEST(ServerSession, TreatsAClosedInputAsItsEnd) {
  const Outcome outcome = run_server("{\"method\":\"nope\",\"id\":1}\n", [] { ::close(STDIN_FILENO); });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.error, "");
}

TEST(ServerSession, StopsAtInvalidUtf8WithoutAnsweringTheLine) {
  const Outcome outcome = run_server(
      "{\"method\":\"nope\",\"id\":1}\n{\"method\":\"nope\",\"id\":\"\xFF\"}\n{\"method\":\"nope\",\"id\":3}\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, unknown("1", "nope"));
  EXPECT_EQ(outcome.error, "MCP server error: stream did not contain valid UTF-8\n");
}

TEST(ServerSession, StopsAtAReadError) {
  // Reading a directory fails with EISDIR.
  const Outcome outcome = run_server("", [] { ::dup2(::open("/", O_RDONLY | O_DIRECTORY), STDIN_FILENO); });
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.error, "MCP server error: " + std::string(std::strerror(EISDIR)) + " (os error " +
                               std::to_string(EISDIR) + ")\n");
}

TEST(ServerSession, StopsAtAWriteError) {
  const std::string input = "{\"method\":\"nope\",\"id\":1}\n{\"method\":\"nope\",\"id\":2}\n";
  const Outcome not_writable =
      run_server(input, [] { ::dup2(::open("/dev/null", O_RDONLY), STDOUT_FILENO); });
  EXPECT_EQ(not_writable.status, 1);
  EXPECT_EQ(not_writable.error, "MCP server error: " + std::string(std::strerror(EBADF)) + " (os error " +
                                    std::to_string(EBADF) + ")\n");

  // The reader went away: with SIGPIPE ignored, the write fails with EPIPE.
  const Outcome reader_gone = run_server(input, [] {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) ::_exit(3);
    ::close(pipe_ends[0]);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
  });
  EXPECT_EQ(reader_gone.status, 1);
  EXPECT_EQ(reader_gone.error, "MCP server error: " + std::string(std::strerror(EPIPE)) + " (os error " +
                                   std::to_string(EPIPE) + ")\n");
}

TEST(ServerSession, HoldsLinesOfAnyLength) {
  // Far longer than the read buffer, so the line spans many reads.
  const std::string id = "\"" + std::string(1 << 20, 'x') + "\"";
  const Outcome outcome = run_server("{\"id\":" + id + ",\"method\":\"nope\"}\n{\"method\":\"nope\",\"id\":2}\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, unknown(id, "nope") + unknown("2", "nope"));
}

// A child serving on pipes, so the test can talk to it a line at a time.
class LiveServer {
 public:
  LiveServer() {
    // A server that ended early must fail the test, not kill it.
    ::signal(SIGPIPE, SIG_IGN);
    int to_server[2];
    int from_server[2];
    int signalled[2];
    if (::pipe(to_server) != 0 || ::pipe(from_server) != 0 || ::pipe(signalled) != 0) ADD_FAILURE() << "pipe";
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_server[0], STDIN_FILENO);
      ::dup2(from_server[1], STDOUT_FILENO);
      for (int fd : {to_server[0], to_server[1], from_server[0], from_server[1], signalled[0]}) ::close(fd);
      signal_fd_ = signalled[1];
      // Without SA_RESTART, a signal makes a blocked read fail with EINTR.
      struct sigaction action {};
      action.sa_handler = [](int) { (void)!::write(signal_fd_, "s", 1); };
      ::sigaction(SIGUSR1, &action, nullptr);
      ::_exit(run_mcp_server() ? 0 : 1);
    }
    ::close(to_server[0]);
    ::close(from_server[1]);
    ::close(signalled[1]);
    input_ = to_server[1];
    output_ = from_server[0];
    signalled_ = signalled[0];
  }
  ~LiveServer() {
    if (input_ >= 0) ::close(input_);
    ::close(output_);
    ::close(signalled_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  void send(const std::string& bytes) {
    ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The next line written by the server, waiting for it as long as it takes.
  std::string receive_line() {
    std::string line;
    char c;
    while (::read(output_, &c, 1) == 1) {
      line.push_back(c);
      if (c == '\n') break;
    }
    return line;
  }

  // Interrupts the server once it is blocked (waiting for input), and waits
  // until its handler has run.
  void interrupt_while_waiting() {
    const std::string stat_path = "/proc/" + std::to_string(pid_) + "/stat";
    while (true) {
      std::ifstream stat(stat_path);
      std::string fields;
      std::getline(stat, fields);
      const std::size_t close_paren = fields.rfind(')');
      const char state = close_paren != std::string::npos && fields.size() > close_paren + 2 ? fields[close_paren + 2] : 0;
      if (state == 'S') break;
      ASSERT_NE(state, 'Z') << "the server ended while it should be waiting for input";
      ::usleep(1000);
    }
    ::kill(pid_, SIGUSR1);
    char c;
    ASSERT_EQ(::read(signalled_, &c, 1), 1);
  }

  // Closes the server's input and returns its exit status.
  int finish() {
    ::close(input_);
    input_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static inline int signal_fd_ = -1;
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int signalled_ = -1;
};

TEST(ServerSession, AnswersBeforeReadingTheNextLine) {
  LiveServer server;
  // Each answer arrives while the server is still waiting for the next line.
  server.send("{\"method\":\"nope\",\"id\":1}\n");
  EXPECT_EQ(server.receive_line(), unknown("1", "nope"));
  server.send("{\"method\":\"nope\"}\n[\"nope\",null,2]\n");
  EXPECT_EQ(server.receive_line(), unknown("2", "nope"));
  server.send("{\"method\":\"nope\",");
  server.send("\"id\":3}\n");
  EXPECT_EQ(server.receive_line(), unknown("3", "nope"));
  EXPECT_EQ(server.finish(), 0);
}

// A cancel read while its request waits or runs: that request is never
// answered, the next one is, and cancels of other ids change nothing.
TEST(ServerSession, NeverAnswersACancelledRequest) {
  TempTree tree;
  for (int i = 0; i < 200; ++i) {
    tree.write(std::string("d") + std::to_string(i % 7) + "/f" + std::to_string(i) + ".py", "def f():\n    pass\n");
  }
  const std::string map = R"({"method":"get_map","params":{"path":")" + tree.root() + R"("},"id":)";
  auto cancel = [](const std::string& id) {
    return R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + id + "}}\n";
  };
  LiveServer server;
  // Whether the reader sees the cancel before or after the request starts,
  // the request goes unanswered.
  server.send(map + "\"a\"}\n" + cancel("\"a\"") + "{\"method\":\"nope\",\"id\":1}\n");
  EXPECT_EQ(server.receive_line(), unknown("1", "nope"));
  // Two waiting behind a third: the cancelled one of them never starts.
  server.send(map + "\"b\"}\n" + map + "\"c\"}\n" + map + "\"d\"}\n" + cancel("\"c\"") + cancel("\"b\""));
  const std::string d = server.receive_line();
  EXPECT_TRUE(d.starts_with(R"({"id":"d","jsonrpc":"2.0","result":{"map":)")) << d;
  // Cancels of ids unknown, or already answered, and malformed ones.
  server.send(cancel("\"d\"") + cancel("99") + R"({"method":"notifications/cancelled","params":{}})" + "\n" +
              "{\"method\":\"nope\",\"id\":2}\n");
  EXPECT_EQ(server.receive_line(), unknown("2", "nope"));
  EXPECT_EQ(server.finish(), 0);
  EXPECT_EQ(server.receive_line(), "");
}

TEST(ServerSession, RetriesReadsInterruptedBySignals) {
  LiveServer server;
  server.interrupt_while_waiting();
  server.interrupt_while_waiting();
  server.send("{\"method\":\"nope\",\"id\":1}\n");
  EXPECT_EQ(server.receive_line(), unknown("1", "nope"));
  server.interrupt_while_waiting();
  server.send("{\"method\":\"nope\",\"id\":2}");
  EXPECT_EQ(server.finish(), 0);
  EXPECT_EQ(server.receive_line(), unknown("2", "nope"));
}

}  // namespace
}  // namespace brevlo

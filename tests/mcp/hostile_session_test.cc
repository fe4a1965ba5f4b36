// `brevlo mcp` run as a program against hostile input and broken streams:
// huge lines, deep nesting, extreme budgets, odd paths, closed or failing
// descriptors, and requests that trickle in a few bytes at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "json/json_string.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using testing::TempTree;

struct Session {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the shell command `shell` with `input` in a file: {mcp} stands for the
// server's command, {in}, {out} and {err} for files, and the server's exit
// status is the shell's, or what the command wrote to {status}.
Session run_mcp(const std::string& input, std::string shell = "{mcp} <{in} >{out} 2>{err}") {
  TempTree files;
  files.write("in", input);
  files.write("out");
  files.write("err");
  files.write("status");
  // The user's cache folder is never written by a test.
  const std::string mcp = std::string("BREVLO_CACHE_DIR=off '") + BREVLO_BINARY + "' mcp";
  for (const char* name : {"mcp", "in", "out", "err", "status"}) {
    const std::string key = std::string("{") + name + "}";
    const std::string value = key == "{mcp}" ? mcp : files.path(name);
    for (std::size_t at; (at = shell.find(key)) != std::string::npos;) shell.replace(at, key.size(), value);
  }
  Session session;
  const int status = std::system(shell.c_str());
  session.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (const std::string written = slurp(files.path("status")); !written.empty()) session.status = std::stoi(written);
  session.out = slurp(files.path("out"));
  session.err = slurp(files.path("err"));
  return session;
}

std::string quoted(const std::string& text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

std::string empty_map_response(int id, const std::string& root) {
  std::string map;
  append_json_string(map, "{\"root\":" + quoted(root) + ",\"files\":[]}");
  return "{\"id\":" + std::to_string(id) + ",\"jsonrpc\":\"2.0\",\"result\":{\"map\":" + map + "}}\n";
}

TEST(HostileSession, HugeAndDeepRequestsAreAnsweredInTurn) {
  TempTree tree;
  const std::string path = quoted(tree.root());
  const std::string deep(1000000, '[');
  std::string input;
  // A 100 MB line whose bulk is an ignored member.
  input += R"({"id":1,"method":"get_map","pad":")" + std::string(100'000'000, 'x') + R"(","params":{"path":)" +
           path + "}}\n";
  // 10^6 levels in an ignored member are skipped; in params they are refused.
  input += R"({"id":2,"method":"get_map","pad":)" + deep + std::string(1000000, ']') + R"(,"params":[)" + path +
           "]}\n";
  input += R"({"id":3,"method":"get_map","params":)" + deep + "\n";
  input += R"({"id":4,"method":"get_map","params":{"path":)" + path + R"(,"budget":18446744073709551615}})" "\n";

  const Session session = run_mcp(input);
  EXPECT_EQ(session.status, 0);
  EXPECT_EQ(session.err, "");
  const std::string refused =
      R"({"error":{"code":-32700,"message":"invalid JSON: recursion limit exceeded at line 1 column 163"},"id":null,"jsonrpc":"2.0"})"
      "\n";
  EXPECT_EQ(session.out, empty_map_response(1, tree.root()) + empty_map_response(2, tree.root()) + refused +
                             empty_map_response(4, tree.root()));
}

TEST(HostileSession, OddPathsGiveClearAnswers) {
  TempTree tree;
  tree.write("only.py", "def only():\n    pass\n");
  const std::string file = quoted(tree.path("only.py"));
  const std::string input =
      R"({"id":1,"method":"get_map","params":{"path":)" + file + "}}\n" +
      R"({"id":2,"method":"get_map","params":{"path":"\udc80"}})" "\n" +
      R"({"id":3,"method":"get_map","params":{"path":"a\nb"}})" "\n";
  const Session session = run_mcp(input);
  EXPECT_EQ(session.status, 0);
  std::string map;
  append_json_string(map, "{\"root\":" + quoted(tree.path("only.py")) +
                              ",\"files\":[{\"path\":\"\",\"symbols\":[{\"name\":\"only\",\"kind\":\"function\","
                              "\"line\":1,\"signature\":\"def only():\"}]}]}");
  EXPECT_EQ(session.out,
            R"({"id":1,"jsonrpc":"2.0","result":{"map":)" + map + "}}\n" +
                R"({"error":{"code":-32700,"message":"invalid JSON: lone leading surrogate in hex escape at line 1 column 51"},"id":null,"jsonrpc":"2.0"})" "\n" +
                R"({"error":{"code":-32000,"message":"failed to resolve root path: a\nb"},"id":3,"jsonrpc":"2.0"})" "\n");
}

TEST(HostileSession, BrokenStreamsEndTheServerAsTheyShould) {
  const std::string ping = R"({"id":1,"method":"nothing"})" "\n";
  const std::string answer = R"({"error":{"code":-32601,"message":"unknown method: nothing"},"id":1,"jsonrpc":"2.0"})" "\n";
  struct Case {
    const char* name;
    std::string input;
    std::string shell;
    int status;
    std::string out;
    std::string err;
  };
  std::string many;
  for (int i = 0; i < 20000; ++i) many += ping;
  const Case cases[] = {
      // A closed descriptor is reopened on the null device at start.
      {"stdin closed", ping, "{mcp} <&- >{out} 2>{err}", 0, "", ""},
      {"stdout closed", ping, "{mcp} <{in} >&- 2>{err}", 0, "", ""},
      {"stdout full", ping, "{mcp} <{in} >/dev/full 2>{err}", 1, "",
       "MCP server error: No space left on device (os error 28)\n"},
      {"reader gone", many, "{ {mcp} <{in} 2>{err}; echo $? >{status}; } | head -c 1 >{out}", 1, "{",
       "MCP server error: Broken pipe (os error 32)\n"},
      {"invalid UTF-8", ping + "\xff\n" + ping, "{mcp} <{in} >{out} 2>{err}", 1, answer,
       "MCP server error: stream did not contain valid UTF-8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Session session = run_mcp(c.input, c.shell);
    EXPECT_EQ(session.status, c.status);
    EXPECT_EQ(session.out, c.out);
    EXPECT_EQ(session.err, c.err);
  }
}

TEST(HostileSession, ARequestTricklingInByteByByteIsOneRequest) {
  // The shell writes the request a byte at a time into the pipe, so the
  // server's reads each return a fragment of the line.
  const std::string request = R"({"id":7,"method":"nothing"})";
  std::string writer = "{ for c in";
  for (char c : request) writer += std::string(" '") + c + "'";
  writer += "; do printf '%s' \"$c\"; sleep 0.005; done; printf '\\r\\n'; }";
  TempTree files;
  files.write("out");
  const std::string command = writer + " | BREVLO_CACHE_DIR=off '" + BREVLO_BINARY + "' mcp >" + files.path("out");
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(files.path("out")),
            R"({"error":{"code":-32601,"message":"unknown method: nothing"},"id":7,"jsonrpc":"2.0"})" "\n");
}

}  // namespace
}  // namespace brevlo

/*
 * Checks how the server picks its project directory from the roots an MCP client offers. A file
 * URI is turned into a path, the first root of an answer supplies that URI, and two routes build
 * on this: a session that asks through a callback and remembers the result, and stateless calls
 * whose params carry both the capability and the answer. Where no usable root is found the
 * directory is ".", except that a stateless call which offers roots but brings no answer yields a
 * request for them.
 */
#include "mcp/client_roots.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace brevlo {
namespace {

// Bad JSON in a test table is recorded as a failure, and a default value is returned so that the
// remaining cases still run.
JsonValue json(const std::string& text) {
  Result<JsonValue> value = parse_json_value(text);
  EXPECT_TRUE(value.ok()) << text;
  return value ? *value : JsonValue();
}

// The scheme is matched in any case, the host must be empty or localhost, and a path must follow
// it. Query and fragment are dropped and escapes decoded to bytes: %C3%A9 becomes the two bytes of
// an accented e, and %2f a real slash. A cut or non-hex escape, or an encoded zero byte, refuses
// the whole URI.
TEST(ClientRoots, PathsOfFileUris) {
  struct Case {
    std::string uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///home/you/repo", "/home/you/repo"},
      {"file://localhost/srv/repo", "/srv/repo"},
      {"FILE:///srv", "/srv"},
      {"file:///home/you/my%20repo/caf%C3%A9", "/home/you/my repo/caf\xC3\xA9"},
      {"file:///a%2fb", "/a/b"},
      {"file:///repo?query#part", "/repo"},
      {"file:///", "/"},
      {"file://server/share", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file:/home/you", std::nullopt},
      {"https://example.com/repo", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(path_of_file_uri(c.uri), c.path);
  }
}

TEST(ClientRoots, FirstRootOfAnAnswer) {
  struct Case {
    std::string answer;
    std::optional<std::string> path;
  } cases[] = {
      {R"({"roots":[{"uri":"file:///a","name":"A"},{"uri":"file:///b"}]})", "/a"},
      {R"({"roots":[{"uri":"https://host/x"},{"uri":"file:///b"}]})", std::nullopt},
      {R"({"roots":[]})", std::nullopt},
      {R"({"roots":[{"name":"no uri"}]})", std::nullopt},
      {R"({"roots":[{"uri":5}]})", std::nullopt},
      {R"({"roots":{"uri":"file:///a"}})", std::nullopt},
      {R"([{"uri":"file:///a"}])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(first_root_path(json(c.answer)), c.path);
  }
}

// Under a handshake the roots are asked for once, when first needed, and
// again only after the client says they changed.
TEST(ClientRoots, AskedOnceUntilTheyChange) {
  std::vector<std::string> asked;
  std::optional<Result<JsonValue>> answer = json(R"({"roots":[{"uri":"file:///first"}]})");
  // Captures by reference, so assigning to answer later changes what the next question returns,
  // and asked records how often the client was really asked.
  const ClientQuestion ask = [&](std::string_view method) {
    asked.emplace_back(method);
    return answer;
  };
  const JsonValue offered = json(R"({"roots":{"listChanged":true}})");

  ClientRoots roots;
  EXPECT_EQ(roots.project_directory(ask), ".") << "before initialize";
  roots.initialized(nullptr);
  EXPECT_EQ(roots.project_directory(ask), ".") << "no capabilities";
  const JsonValue not_offered = json(R"({"roots":true,"sampling":{}})");
  roots.initialized(&not_offered);
  EXPECT_EQ(roots.project_directory(ask), ".") << "roots that are no object";
  // Without an offered roots object the client must not be asked at all, since it never said it
  // could answer.
  EXPECT_TRUE(asked.empty());

  roots.initialized(&offered);
  EXPECT_EQ(roots.project_directory(ask), "/first");
  answer = json(R"({"roots":[{"uri":"file:///second"}]})");
  // The client would now answer /second; still getting /first shows that the remembered directory
  // is used.
  EXPECT_EQ(roots.project_directory(ask), "/first");
  EXPECT_EQ(asked.size(), 1u);
  roots.changed();
  EXPECT_EQ(roots.project_directory(ask), "/second");
  EXPECT_EQ(asked, (std::vector<std::string>{"roots/list", "roots/list"}));

  // An error, an answer without a file root, or none at all: the working
  // directory, kept until the roots change.
  for (std::optional<Result<JsonValue>> failed :
       {std::optional<Result<JsonValue>>(Error("the client answered with an error: no")),
        std::optional<Result<JsonValue>>(json(R"({"roots":[]})")), std::optional<Result<JsonValue>>()}) {
    answer = failed;
    // Without this the directory remembered from the round before would be returned and the new
    // answer never requested.
    roots.changed();
    asked.clear();
    EXPECT_EQ(roots.project_directory(ask), ".");
    EXPECT_EQ(roots.project_directory(ask), ".");
    // Two lookups, one question: the fallback is remembered just as a real root is.
    EXPECT_EQ(asked.size(), 1u);
  }
}

// Without a handshake, each call says itself whether the client has roots,
// and brings them when it is asked again.
TEST(ClientRoots, StatelessCallsBringTheirOwn) {
  const std::string caps = R"("io.modelcontextprotocol/clientCapabilities")";
  struct Case {
    std::string params;
    std::optional<std::string> directory;  // none: the roots are needed
  } cases[] = {
      {"null", "."},
      {R"({"name":"get_map"})", "."},
      {R"({"_meta":{)" + caps + R"(:{}}})", "."},
      {R"({"_meta":{)" + caps + R"(:{"roots":{}}}})", std::nullopt},
      {R"({"_meta":{)" + caps + R"(:{"roots":{}}},"inputResponses":{"roots":{"roots":[{"uri":"file:///p"}]}}})", "/p"},
      {R"({"_meta":{)" + caps + R"(:{"roots":{}}},"inputResponses":{"roots":{"roots":[]}}})", "."},
      {R"({"_meta":{)" + caps + R"(:{"roots":{}}},"inputResponses":{"other":{}}})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const JsonValue params = json(c.params);
    // The text "null" stands for a call without params, passed as an empty optional rather than as
    // a JSON null.
    std::variant<std::string, RootsNeeded> found =
        stateless_project_directory(params.is_null() ? std::nullopt : std::optional<JsonValue>(params));
    // An answer with an empty list is still an answer and gives ".", while inputResponses without
    // a "roots" member leaves the roots needed.
    if (c.directory) {
      ASSERT_TRUE(std::holds_alternative<std::string>(found));
      EXPECT_EQ(std::get<std::string>(found), *c.directory);
    } else {
      EXPECT_TRUE(std::holds_alternative<RootsNeeded>(found));
    }
  }
  // The request is filed under "roots", the same key under which the answer is looked up in
  // inputResponses above.
  EXPECT_EQ(to_json(roots_input_required()),
            R"({"inputRequests":{"roots":{"method":"roots/list"}},"resultType":"input_required"})");
}

}  // namespace
}  // namespace brevlo

/*
 * Checks which protocol revision a request is served under, and what a stateless result gains
 * before it is sent. The first test feeds params through `outcome`, which flattens either a
 * revision or a refusal into one string, so that a single table covers both. The second completes
 * a result in place and compares its whole JSON text.
 */
#include "mcp/request_meta.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace brevlo {
namespace {

// The revision's text, or "code message data" of the refusal.
std::string outcome(const char* params, Revision handshake, bool must_name) {
  // Stays empty when there are no params at all, which keeps that case apart from params that are
  // present but empty, such as `{}`.
  std::optional<JsonValue> value;
  if (params != nullptr) {
    Result<JsonValue> parsed = parse_json_value(params);
    EXPECT_TRUE(parsed.ok()) << params;
    value = *parsed;
  }
  std::variant<Revision, JsonRpcError> revision = request_revision(value, handshake, must_name);
  // `get_if` gives null when the variant holds the error, so the `std::get` below is reached only
  // with an error to read.
  if (const auto* named = std::get_if<Revision>(&revision)) return std::string(revision_text(*named));
  const JsonRpcError& error = std::get<JsonRpcError>(revision);
  // The data is added only if the error has some: the rows expecting -32602 end with the message,
  // those expecting -32022 go on with a JSON object.
  return std::to_string(error.code) + " " + error.message + (error.data ? std::string(" ") + to_json(*error.data) : "");
}

TEST(RequestMeta, TheRevisionARequestIsServedUnder) {
  const std::string unsupported = "-32022 Unsupported protocol version ";
  // The tail of the error data, closing an object that each row opens with its own `requested`
  // member, as in `{"requested":"1900-01-01",` followed by this text.
  const std::string supported = R"("supported":["2026-07-28","2025-11-25","2025-06-18","2025-03-26","2024-11-05"]})";
  struct Case {
    const char* params;
    bool must_name;
    std::string expected;
  };
  // Every row runs with a handshake of 2025-06-18, and no row names that revision itself, so
  // seeing it as the outcome means the session's revision was used. The row with a trailing space
  // shows that versions must match exactly.
  const Case cases[] = {
      // Naming none: the session's revision, unless the method needs one named.
      {nullptr, false, "2025-06-18"},
      {R"({})", false, "2025-06-18"},
      {R"([1,2])", false, "2025-06-18"},
      {R"({"_meta":{}})", false, "2025-06-18"},
      {R"({"_meta":"2026-07-28"})", false, "2025-06-18"},
      {R"({"_meta":{"protocolVersion":"2026-07-28"}})", false, "2025-06-18"},
      {nullptr, true, "-32602 invalid params: `_meta` lacks `io.modelcontextprotocol/protocolVersion`"},
      {R"({"_meta":{"io.modelcontextprotocol/clientCapabilities":{}}})", true,
       "-32602 invalid params: `_meta` lacks `io.modelcontextprotocol/protocolVersion`"},
      // The stateless revision needs the client's capabilities too.
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}}})",
       false, "2026-07-28"},
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{"x":{}}},"name":"n"})",
       true, "2026-07-28"},
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}})", false,
       "-32602 invalid params: `_meta` lacks `io.modelcontextprotocol/clientCapabilities`"},
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":null}})",
       false, "-32602 invalid params: `_meta` member `io.modelcontextprotocol/clientCapabilities` must be an object"},
      // An older revision named per request is served as such, capabilities or not.
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"2024-11-05"}})", false, "2024-11-05"},
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"2025-11-25"}})", true, "2025-11-25"},
      // Versions not spoken, and versions not written as text.
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"1900-01-01","io.modelcontextprotocol/clientCapabilities":{}}})",
       false, unsupported + R"({"requested":"1900-01-01",)" + supported},
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":""}})", true, unsupported + R"({"requested":"",)" + supported},
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28 "}})", false,
       unsupported + R"({"requested":"2026-07-28 ",)" + supported},
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":20260728}})", false,
       "-32602 invalid params: `_meta` member `io.modelcontextprotocol/protocolVersion` must be a string"},
      {R"({"_meta":{"io.modelcontextprotocol/protocolVersion":null}})", false,
       "-32602 invalid params: `_meta` member `io.modelcontextprotocol/protocolVersion` must be a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params != nullptr ? c.params : "(no params)");
    // Only `must_name` and the params vary. With no params, false yields the handshake's revision
    // and true a refusal.
    EXPECT_EQ(outcome(c.params, Revision::V2025_06_18, c.must_name), c.expected);
  }
}

TEST(RequestMeta, StatelessResultsCarryTheirTypeAndTheServer) {
  // Starts without `_meta` or `resultType`, so both must come from the call, while `tools` and
  // `ttlMs` have to survive it.
  JsonValue result = JsonObject{{"tools", JsonArray{}}, {"ttlMs", 5}};
  complete_stateless_result(result);
  // `BREVLO_VERSION` is a string literal joined to its neighbours at compile time, so the expected
  // text follows the build's version.
  EXPECT_EQ(to_json(result), R"({"_meta":{"io.modelcontextprotocol/serverInfo":{"name":"brevlo","version":")" BREVLO_VERSION
                             R"("}},"resultType":"complete","tools":[],"ttlMs":5})");
}

}  // namespace
}  // namespace brevlo

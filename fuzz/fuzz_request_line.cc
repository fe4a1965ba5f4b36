// Request lines as the server hands them over (valid UTF-8, no line feed):
// every answer is one line of JSON carrying "jsonrpc":"2.0" and either a
// result or an error. get_map and tools/call requests stop at reading their
// params, since answering them would walk whatever directory the input names.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "mcp/get_map.h"
#include "mcp/json_reader.h"
#include "mcp/json_rpc_request.h"
#include "mcp/server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (!brevlo::is_valid_utf8(line) || line.find('\n') != std::string_view::npos) return 0;

  brevlo::Result<brevlo::JsonRpcRequest> request = brevlo::read_json_rpc_request(line);
  if (request && (request->method == "get_map" || request->method == "tools/call")) {
    (void)brevlo::read_get_map_params(request->params);
    return 0;
  }

  std::optional<std::string> response = brevlo::handle_request_line(line);
  if (request && !request->id) {
    if (response) std::abort();  // notifications are never answered
    return 0;
  }
  if (!response || response->find('\n') != std::string::npos) std::abort();
  brevlo::Result<brevlo::JsonValue> parsed = brevlo::parse_json_value(*response);
  if (!parsed || parsed->kind() != brevlo::JsonValue::Kind::Object) std::abort();
  const brevlo::JsonObject& object = parsed->as_object();
  const brevlo::JsonValue* version = object.find("jsonrpc");
  if (!version || *version != brevlo::JsonValue("2.0")) std::abort();
  if (!object.find("id") || (!object.find("error") && !object.find("result"))) std::abort();
  return 0;
}

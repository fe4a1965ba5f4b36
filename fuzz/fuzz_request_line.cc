// handle_request_line on arbitrary lines: at most one response, on one line,
// valid JSON that the reader reads back, shaped as a JSON-RPC response; and a
// response with a null id only ever reports a line that could not be read as
// a request (notifications are never answered).
//
// get_map runs for real, so the process first locks itself into an empty
// directory: a request for "/" then maps nothing instead of the machine.
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "json/json_reader.h"
#include "mcp/json_rpc_request.h"
#include "mcp/server.h"

namespace {

// Makes an empty temporary directory the file-system root of this process.
// The working directory stays where it was, outside the new root, so that
// libFuzzer's relative corpus and artifact paths still work; relative request
// paths then fail to resolve, which is an outcome the server must handle too.
void enter_empty_root() {
  std::string jail = (std::filesystem::temp_directory_path() / "brevlo-fuzz-root-XXXXXX").string();
  if (::mkdtemp(jail.data()) == nullptr) std::abort();
  // As an unprivileged user, a user namespace of its own grants the right.
  if (::chroot(jail.c_str()) != 0 && (::unshare(CLONE_NEWUSER) != 0 || ::chroot(jail.c_str()) != 0)) {
    std::perror("chroot into an empty directory");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool jailed = (enter_empty_root(), true);
  (void)jailed;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  // The server hands over valid UTF-8 lines without their line feed.
  if (!brevlo::is_valid_utf8(line) || line.find('\n') != std::string_view::npos) return 0;

  static brevlo::ServerSession session;
  const std::optional<std::string> response = brevlo::handle_request_line(session, line);
  const brevlo::Result<brevlo::JsonRpcRequest> request = brevlo::read_json_rpc_request(line);
  if (request.ok() && !request->id) {
    if (response) std::abort();  // notifications are never answered
    return 0;
  }
  if (!response) std::abort();
  if (response->find('\n') != std::string::npos) std::abort();
  const brevlo::Result<brevlo::JsonValue> read = brevlo::parse_json_value(*response);
  if (!read.ok() || read->kind() != brevlo::JsonValue::Kind::Object) std::abort();
  const brevlo::JsonObject& object = read->as_object();
  const brevlo::JsonValue* jsonrpc = object.find("jsonrpc");
  const brevlo::JsonValue* id = object.find("id");
  const brevlo::JsonValue* result = object.find("result");
  const brevlo::JsonValue* error = object.find("error");
  if (jsonrpc == nullptr || !(*jsonrpc == brevlo::JsonValue("2.0")) || id == nullptr) std::abort();
  if (object.size() != 3 || (result == nullptr) == (error == nullptr)) std::abort();
  if (error != nullptr) {
    if (error->kind() != brevlo::JsonValue::Kind::Object || error->as_object().size() != 2) std::abort();
    const brevlo::JsonValue* code = error->as_object().find("code");
    const brevlo::JsonValue* message = error->as_object().find("message");
    if (code == nullptr || code->kind() != brevlo::JsonValue::Kind::Signed || message == nullptr ||
        message->kind() != brevlo::JsonValue::Kind::String)
      std::abort();
    if (id->is_null() && code->as_signed() != -32700) std::abort();
  } else if (id->is_null()) {
    std::abort();
  }
  return 0;
}

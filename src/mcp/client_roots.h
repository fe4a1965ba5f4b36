#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/error.h"
#include "json/json_value.h"
#include "mcp/protocol_revision.h"

namespace brevlo {

// The path of a `file:` URI ("file:///home/you/repo", "file://localhost/srv"),
// its percent-escapes decoded; none for another scheme, another host, or an
// escape that is not one.
std::optional<std::string> path_of_file_uri(std::string_view uri);

// The path of the first root of a roots/list result ({"roots":[{"uri":..}]}),
// when it is a `file:` URI.
std::optional<std::string> first_root_path(const JsonValue& result);

// Whether client capabilities (an `initialize`'s, or those a stateless
// request carries in `_meta`) offer roots.
bool offers_roots(const JsonValue* capabilities);

// Asks the client, with a request of the server's, `method` and no params:
// its result, its error, or none when no answer came.
using ClientQuestion = std::function<std::optional<Result<JsonValue>>(std::string_view method)>;

// What the server knows of a client's roots under a revision with a
// handshake: whether `initialize` offered them, and the first root once asked
// for, until the client says they changed.
class ClientRoots {
 public:
  void initialized(const JsonValue* capabilities);
  void changed() { known_.reset(); }

  // The directory a call that names none maps: the first root, asked of the
  // client through `ask` the first time and kept until the roots change; the
  // server's working directory when the client offers no roots, its answer
  // holds no `file:` root, or no answer comes.
  std::string project_directory(const ClientQuestion& ask);

 private:
  bool offered_ = false;
  std::optional<std::string> known_;
};

// 2026-07-28 has no server requests: a call that needs the client's roots is
// answered with this, and the client calls again with its answer under
// `inputResponses`.
struct RootsNeeded {};

// The directory a stateless call that names none maps, from the call's own
// params: the first root the client gave in `inputResponses`, the server's
// working directory when its capabilities offer no roots, else RootsNeeded.
std::variant<std::string, RootsNeeded> stateless_project_directory(const std::optional<JsonValue>& params);

// The result that asks the client for its roots (`resultType`
// "input_required").
JsonValue roots_input_required();

}  // namespace brevlo

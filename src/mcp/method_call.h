#pragma once

#include <optional>

#include "common/cancellation.h"
#include "json/json_value.h"
#include "mcp/protocol_revision.h"

namespace brevlo {

// What a method's handler gets of its request: the params, the revision the
// request is served under, and the flag the client's cancel raises (null
// where nothing can cancel).
struct MethodCall {
  const std::optional<JsonValue>& params;
  Revision revision = kNewestHandshakeRevision;
  const CancellationFlag* cancellation = nullptr;
};

}  // namespace brevlo

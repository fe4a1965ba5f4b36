#pragma once

#include <optional>
#include <string_view>

#include "common/error.h"
#include "json/json_value.h"

namespace brevlo {

// The client's answer to a request the server sent it: the request's id, and
// the result, or the error's message.
struct ClientAnswer {
  JsonValue id;
  Result<JsonValue> result;
};

// `line` read as an answer: an object with an `id` and a `result` or an
// `error`, and no `method`. None for any other line.
std::optional<ClientAnswer> read_client_answer(std::string_view line);

}  // namespace brevlo

/*
 * Turns one line of JSON into the id and outcome of an answer. A syntax error, a value that is no
 * object, or a missing member gives nullopt, not an error.
 */
#include "mcp/client_answer.h"

#include <string>
#include <utility>

#include "json/json_reader.h"

namespace brevlo {

std::optional<ClientAnswer> read_client_answer(std::string_view line) {
  Result<JsonValue> value = parse_json_value(line);
  if (!value || value->kind() != JsonValue::Kind::Object) return std::nullopt;
  const JsonObject& object = value->as_object();
  const JsonValue* id = object.find("id");
  if (id == nullptr || object.find("method") != nullptr) return std::nullopt;
  // With both members present `result` wins and `error` is not looked at.
  if (const JsonValue* result = object.find("result")) return ClientAnswer{*id, *result};
  const JsonValue* error = object.find("error");
  if (error == nullptr) return std::nullopt;
  std::string message = "the client answered with an error";
  // An error without a string `message` is still an answer, with the general text alone.
  if (error->kind() == JsonValue::Kind::Object) {
    if (const JsonValue* text = error->as_object().find("message"); text && text->kind() == JsonValue::Kind::String) {
      message += ": " + text->as_string();
    }
  }
  return ClientAnswer{*id, Error(std::move(message))};
}

}  // namespace brevlo

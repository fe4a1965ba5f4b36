/*
 * Reads a request straight from the text of a line, stopping at the first fault. One JsonReader is
 * shared by all the steps and its position is their common state: each helper goes on where the
 * one before it stopped, so their order matters. read_json_rpc_request picks the array or object
 * form by the first character, and accepts the record only if the rest of the line passes the
 * reader's end check.
 */
#include "mcp/json_rpc_request.h"

#include <utility>

#include "json/json_reader.h"
#include "json/json_type_error.h"

namespace brevlo {
namespace {

constexpr std::string_view kRecordName = "struct JsonRpcRequest";

// A fault of the record rather than of the syntax, found inside the array or
// object that `closer` ends: placed after that container when it ends there.
Error record_fault(JsonReader& reader, char closer, std::string_view text) {
  reader.pass_closer(closer);
  return reader.error_here(text);
}

// Anything but a string is still read through read_found, which gives either a syntax error or the
// description of what was found for the type error.
Result<std::string> read_method(JsonReader& reader) {
  std::optional<char> next = reader.skip_whitespace();
  if (!next) return reader.error_at_next("EOF while parsing a value");
  if (*next == '"') {
    reader.advance();
    return reader.read_string_body();
  }
  Result<std::string> found = reader.read_found();
  if (!found) return found.error();
  return reader.error_here(invalid_type_text(*found, "a string"));
}

// A value where null means absent.
Result<std::optional<JsonValue>> read_optional(JsonReader& reader) {
  // Null and a missing member end up the same: "id":null leaves the request without an id.
  Result<JsonValue> value = reader.read_value();
  if (!value) return value.error();
  if (value->is_null()) return std::optional<JsonValue>();
  return std::optional<JsonValue>(std::move(*value));
}

Result<JsonRpcRequest> read_array_form(JsonReader& reader) {
  JsonRpcRequest request;
  bool first = true;
  for (int field = 0; field < 3; ++field) {
    Result<bool> more = reader.next_array_element(first);
    if (!more) return more.error();
    if (!*more) {
      // `field` is the number of elements read so far, so it is the length to report: ["ping"]
      // ends when `field` is 1 and gives "invalid length 1".
      return record_fault(reader, ']',
                          "invalid length " + std::to_string(field) + ", expected " + std::string(kRecordName) +
                              " with 3 elements");
    }
    if (field == 0) {
      Result<std::string> method = read_method(reader);
      if (!method) return method.error();
      request.method = std::move(*method);
    } else {
      Result<std::optional<JsonValue>> value = read_optional(reader);
      if (!value) return value.error();
      (field == 1 ? request.params : request.id) = std::move(*value);
    }
  }
  if (Status end = reader.end_array(); !end) return end.error();
  return request;
}

Result<JsonRpcRequest> read_object_form(JsonReader& reader) {
  JsonRpcRequest request;
  bool seen_method = false;
  bool seen_params = false;
  bool seen_id = false;
  bool first = true;
  while (true) {
    Result<std::optional<std::string>> key = reader.next_object_key(first);
    if (!key) return key.error();
    if (!*key) break;
    const std::string& name = **key;
    // Points at the flag of the member just named, or is null for other names. It serves the
    // duplicate check here and picks the member to fill below.
    bool* seen = name == "method" ? &seen_method : name == "params" ? &seen_params : name == "id" ? &seen_id : nullptr;
    // Checked before the value is read, so a repeat is refused whatever it holds. The flag is set
    // for a null value too: "id":null followed by "id":1 is a duplicate.
    if (seen && *seen) return record_fault(reader, '}', "duplicate field `" + name + "`");
    if (Status colon = reader.read_colon(); !colon) return colon.error();
    if (!seen) {
      // Members of no interest are checked but neither kept nor limited in depth.
      if (Status skipped = reader.skip_value(); !skipped) return skipped.error();
      continue;
    }
    *seen = true;
    if (seen == &seen_method) {
      Result<std::string> method = read_method(reader);
      if (!method) return method.error();
      request.method = std::move(*method);
    } else {
      Result<std::optional<JsonValue>> value = read_optional(reader);
      if (!value) return value.error();
      (seen == &seen_params ? request.params : request.id) = std::move(*value);
    }
  }
  // Only known once the object has ended, as members may come in any order; {} is refused here.
  // `params` and `id` may be missing.
  if (!seen_method) return record_fault(reader, '}', "missing field `method`");
  reader.advance();  // the closing brace that ended the loop
  return request;
}

}  // namespace

Result<JsonRpcRequest> read_json_rpc_request(std::string_view line) {
  JsonReader reader(line);
  std::optional<char> next = reader.skip_whitespace();
  if (!next) return reader.error_at_next("EOF while parsing a value");
  if (*next != '[' && *next != '{') {
    Result<std::string> found = reader.read_found();
    if (!found) return found.error();
    return reader.error_here(invalid_type_text(*found, kRecordName));
  }

  // The record itself counts as one level of nesting, entered before its bracket is passed and
  // left after its closer. A failed read returns without leaving it, which is harmless as the
  // reader is local to this call.
  if (Status nested = reader.enter_nested(); !nested) return nested.error();
  reader.advance();
  Result<JsonRpcRequest> request = *next == '[' ? read_array_form(reader) : read_object_form(reader);
  if (!request) return request;
  reader.leave_nested();
  if (Status end = reader.end(); !end) return end.error();
  return request;
}

}  // namespace brevlo

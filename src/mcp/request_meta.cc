/*
 * Settles from a request's `_meta` which revision it is served under, and adds to a stateless
 * result the members it must carry. The checks run from the outside in: the version's presence,
 * its kind, whether it is spoken, and then what that revision demands besides. The first one that
 * fails decides the error.
 */
#include "mcp/request_meta.h"

#include <string>
#include <utility>

#ifndef BREVLO_VERSION
#error "BREVLO_VERSION must name the program's version"
#endif

namespace brevlo {
namespace {

constexpr std::string_view kVersionKey = "io.modelcontextprotocol/protocolVersion";
constexpr std::string_view kCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
constexpr std::string_view kServerInfoKey = "io.modelcontextprotocol/serverInfo";

JsonRpcError malformed(std::string_view fault) { return JsonRpcError{kInvalidParams, "invalid params: " + std::string(fault)}; }

}  // namespace

std::variant<Revision, JsonRpcError> request_revision(const std::optional<JsonValue>& params, Revision handshake,
                                                      bool must_name) {
  const JsonValue* meta = nullptr;
  if (params && params->kind() == JsonValue::Kind::Object) meta = params->as_object().find("_meta");
  const JsonObject* fields = meta != nullptr && meta->kind() == JsonValue::Kind::Object ? &meta->as_object() : nullptr;
  const JsonValue* version = fields != nullptr ? fields->find(kVersionKey) : nullptr;
  if (version == nullptr) {
    // `must_name` matters only here, when no version was found; a version that is present is
    // checked the same way with or without it.
    if (must_name) return malformed("`_meta` lacks `" + std::string(kVersionKey) + "`");
    return handshake;
  }
  if (version->kind() != JsonValue::Kind::String) {
    return malformed("`_meta` member `" + std::string(kVersionKey) + "` must be a string");
  }
  const std::optional<Revision> named = revision_named(version->as_string());
  if (!named) {
    // A well-formed text that names no spoken revision gets a code of its own, and the list of
    // spoken ones lets the client choose another.
    return JsonRpcError{kUnsupportedProtocolVersion, "Unsupported protocol version",
                        JsonObject{{"requested", version->as_string()}, {"supported", spoken_revisions()}}};
  }
  if (is_stateless(*named)) {
    // `fields` cannot be null here, since the version was found in it. A named revision with a
    // handshake, such as 2025-06-18, skips this check and is returned even when `handshake`
    // differs.
    const JsonValue* capabilities = fields->find(kCapabilitiesKey);
    if (capabilities == nullptr) return malformed("`_meta` lacks `" + std::string(kCapabilitiesKey) + "`");
    if (capabilities->kind() != JsonValue::Kind::Object) {
      return malformed("`_meta` member `" + std::string(kCapabilitiesKey) + "` must be an object");
    }
  }
  return *named;
}

JsonValue server_info() { return JsonObject{{"name", "brevlo"}, {"version", BREVLO_VERSION}}; }

void complete_stateless_result(JsonValue& result) {
  JsonObject object = std::move(result).take_object();
  // An input_required result keeps its own type.
  if (object.find("resultType") == nullptr) object.set("resultType", "complete");
  object.set("_meta", JsonObject{{std::string(kServerInfoKey), server_info()}});
  // Puts the object back: `result` was moved from at the top and must not be read before this
  // assignment.
  result = JsonValue(std::move(object));
}

}  // namespace brevlo

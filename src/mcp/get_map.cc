/*
 * Reads the params of a map request, has the session build the map and turns it into text.
 * handle_get_map reads the params first, then fills in the size limit and format from the
 * session's options, and calls get_map_text, which gets its map from get_map_fitted. Each step
 * hands its first failure back as the answer: unreadable params or budget as kInvalidParams, a map
 * that cannot be built or written as kServerError.
 */
#include "mcp/get_map.h"

#include <cstdint>
#include <utility>

#include "budget/parse_budget.h"
#include "context_map/map_format.h"
#include "json/json_type_error.h"

namespace brevlo {
namespace {

Result<std::string> read_path(const JsonValue& value) {
  if (value.kind() != JsonValue::Kind::String) return Error(invalid_type_text(describe_found(value), "path string"));
  return value.as_string();
}

// A budget is a non-negative integer or any string, told apart by JSON type.
Result<std::string> read_budget(const JsonValue& value) {
  switch (value.kind()) {
    // The number goes back to its digits, so that parse_budget has one form to read: 32000 becomes
    // "32000". Other kinds of number take the default branch and are refused.
    case JsonValue::Kind::Unsigned:
      return std::to_string(value.as_unsigned());
    case JsonValue::Kind::String:
      return value.as_string();
    default:
      return Error("data did not match any variant of untagged enum BudgetParam");
  }
}

// Any name but "budget" is read and stored as the path, so a caller must pass one of the two
// names. On a fault `params` is left as it was.
Status read_member(GetMapParams& params, std::string_view name, const JsonValue& value) {
  Result<std::string> text = name == "budget" ? read_budget(value) : read_path(value);
  if (!text) return text.error();
  (name == "budget" ? params.budget : params.path) = std::move(*text);
  return {};
}

}  // namespace

Result<GetMapParams> read_get_map_params(const std::optional<JsonValue>& value) {
  GetMapParams params;
  // The defaults stand in GetMapParams itself, so a member or position not given keeps its value.
  if (!value) return params;
  switch (value->kind()) {
    case JsonValue::Kind::Object:
      // Members come in key order, so a fault in `budget` is found before one in `path`.
      for (const JsonMember& member : value->as_object().members()) {
        // Skipped before its value is looked at, so an unknown member may hold any type.
        if (member.key != "budget" && member.key != "path") continue;
        if (Status read = read_member(params, member.key, member.value); !read) return read.error();
      }
      return params;
    case JsonValue::Kind::Array: {
      const JsonArray& elements = value->as_array();
      // An empty array is accepted and leaves both defaults; ["src"] sets the path and leaves the
      // budget at "32000".
      if (elements.size() > 0) {
        if (Status read = read_member(params, "path", elements[0]); !read) return read.error();
      }
      if (elements.size() > 1) {
        if (Status read = read_member(params, "budget", elements[1]); !read) return read.error();
      }
      // The length is checked last, so a wrong type in the first two places is reported ahead of
      // it. ["src", 500, 1] passes both reads and is refused with "invalid length 3".
      if (elements.size() > 2) {
        return Error("invalid length " + std::to_string(elements.size()) + ", expected fewer elements in array");
      }
      return params;
    }
    default:
      return Error(invalid_type_text(describe_found(*value), "struct GetMapParams"));
  }
}

std::variant<FittedMap, JsonRpcError> get_map_fitted(ServerSession& session, const GetMapParams& params,
                                                     const RankingRequest& ranking,
                                                     const LanguageSelection& languages, IndexProgress* progress,
                                                     const CancellationFlag* cancellation) {
  // The budget is parsed before the session is asked for anything, so a refused one costs no map
  // building.
  Result<std::uint64_t> tokens = parse_budget(params.budget);
  if (!tokens) return JsonRpcError{kInvalidParams, tokens.error().message};

  Result<FittedMap> fitted = session.build_map(params.path, *tokens, ranking, languages, params.largest_file_bytes,
                                               progress, cancellation, params.format);
  if (!fitted) return JsonRpcError{kServerError, fitted.error().message};
  return std::move(*fitted);
}

std::variant<std::string, JsonRpcError> get_map_text(ServerSession& session, const GetMapParams& params,
                                                     const RankingRequest& ranking,
                                                     const LanguageSelection& languages, IndexProgress* progress,
                                                     const CancellationFlag* cancellation) {
  std::variant<FittedMap, JsonRpcError> fitted =
      get_map_fitted(session, params, ranking, languages, progress, cancellation);
  if (auto* error = std::get_if<JsonRpcError>(&fitted)) return std::move(*error);
  // This must be the format given to build_map: the map was fitted to the budget in that format,
  // and text in another could have a different size.
  Result<std::string> text = write_map_text(std::get<FittedMap>(fitted).map, params.format);
  if (!text) return JsonRpcError{kServerError, text.error().message};
  return std::move(*text);
}

std::variant<JsonValue, JsonRpcError> handle_get_map(ServerSession& session, const MethodCall& call) {
  Result<GetMapParams> params = read_get_map_params(call.params);
  if (!params) return JsonRpcError{kInvalidParams, "invalid params: " + params.error().message};
  // The method sets no limit of its own: what it maps stays what it was.
  if (session.options().largest_file_bytes) params->largest_file_bytes = *session.options().largest_file_bytes;
  params->format = session.options().format.value_or(MapFormat::Json);
  // No progress is reported for this method, hence the nullptr; the call's cancellation flag goes
  // down to build_map.
  std::variant<std::string, JsonRpcError> text =
      get_map_text(session, *params,
                   RankingRequest{.ranking = session.options().ranking.value_or(Ranking::Declarations),
                                  .history = session.options().history.value_or(false)},
                   session.options().languages.value_or(LanguageSelection::first_languages()), nullptr,
                   call.cancellation);
  if (auto* error = std::get_if<JsonRpcError>(&text)) return std::move(*error);
  JsonObject result;
  result.set("map", std::move(std::get<std::string>(text)));
  return JsonValue(std::move(result));
}

}  // namespace brevlo

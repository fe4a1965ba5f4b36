#include "mcp/client_roots.h"

#include <utility>

namespace brevlo {
namespace {

// The working directory of the server, as `path` was always resolved from.
constexpr std::string_view kWorkingDirectory = ".";
// The key of the roots request inside an input_required result, and of the
// client's answer in the retried call's `inputResponses`.
constexpr std::string_view kRootsInput = "roots";
constexpr std::string_view kClientCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";

const JsonValue* member(const JsonValue* value, std::string_view key) {
  if (value == nullptr || value->kind() != JsonValue::Kind::Object) return nullptr;
  return value->as_object().find(key);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> path_of_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = uri[i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = uri.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  rest = rest.substr(slash);
  // A query or fragment names no part of a directory.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path.push_back(rest[i]);
      continue;
    }
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hex_digit(rest[i + 1]);
    const int low = hex_digit(rest[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    path.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // A NUL would cut the path short at the system's boundary.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::optional<std::string> first_root_path(const JsonValue& result) {
  const JsonValue* roots = member(&result, "roots");
  if (roots == nullptr || roots->kind() != JsonValue::Kind::Array || roots->as_array().empty()) return std::nullopt;
  const JsonValue* uri = member(&roots->as_array().front(), "uri");
  if (uri == nullptr || uri->kind() != JsonValue::Kind::String) return std::nullopt;
  return path_of_file_uri(uri->as_string());
}

bool offers_roots(const JsonValue* capabilities) {
  const JsonValue* roots = member(capabilities, "roots");
  return roots != nullptr && roots->kind() == JsonValue::Kind::Object;
}

void ClientRoots::initialized(const JsonValue* capabilities) {
  offered_ = offers_roots(capabilities);
  known_.reset();
}

std::string ClientRoots::project_directory(const ClientQuestion& ask) {
  if (!offered_ || !ask) return std::string(kWorkingDirectory);
  if (!known_) {
    // An answer that names no usable root, or none at all, is kept as well:
    // asking again at every call would cost each one the same wait.
    std::optional<Result<JsonValue>> answer = ask("roots/list");
    std::optional<std::string> first = answer && *answer ? first_root_path(**answer) : std::nullopt;
    known_ = first.value_or(std::string(kWorkingDirectory));
  }
  return *known_;
}

std::variant<std::string, RootsNeeded> stateless_project_directory(const std::optional<JsonValue>& params) {
  const JsonValue* given = params ? &*params : nullptr;
  if (const JsonValue* answer = member(member(given, "inputResponses"), kRootsInput)) {
    return first_root_path(*answer).value_or(std::string(kWorkingDirectory));
  }
  if (!offers_roots(member(member(given, "_meta"), kClientCapabilitiesKey))) return std::string(kWorkingDirectory);
  return RootsNeeded{};
}

JsonValue roots_input_required() {
  return JsonObject{
      {"resultType", "input_required"},
      {"inputRequests", JsonObject{{std::string(kRootsInput), JsonObject{{"method", "roots/list"}}}}},
  };
}

}  // namespace brevlo

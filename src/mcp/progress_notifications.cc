#include "mcp/progress_notifications.h"

#include <utility>

#include "json/json_writer.h"

namespace brevlo {

std::optional<JsonValue> progress_token(const std::optional<JsonValue>& params) {
  if (!params || params->kind() != JsonValue::Kind::Object) return std::nullopt;
  const JsonValue* meta = params->as_object().find("_meta");
  if (meta == nullptr || meta->kind() != JsonValue::Kind::Object) return std::nullopt;
  const JsonValue* token = meta->as_object().find("progressToken");
  if (token == nullptr) return std::nullopt;
  switch (token->kind()) {
    case JsonValue::Kind::String:
    case JsonValue::Kind::Unsigned:
    case JsonValue::Kind::Signed:
      return *token;
    default:
      return std::nullopt;
  }
}

std::string progress_notification(const JsonValue& token, std::uint64_t progress, std::uint64_t total,
                                  std::string_view message) {
  return to_json(JsonObject{
      {"jsonrpc", "2.0"},
      {"method", "notifications/progress"},
      {"params", JsonObject{{"message", message}, {"progress", progress}, {"progressToken", token}, {"total", total}}},
  });
}

ProgressNotifier::ProgressNotifier(JsonValue token, NotificationSink sink, std::chrono::milliseconds interval)
    : token_(std::move(token)), sink_(std::move(sink)), interval_(interval), last_sent_(std::chrono::steady_clock::now()) {}

void ProgressNotifier::collected(std::uint64_t files) { total_ = files; }

void ProgressNotifier::indexed(std::uint64_t files, std::uint64_t) {
  const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  if (now - last_sent_ < interval_) return;
  last_sent_ = now;
  sink_(progress_notification(token_, files, total_,
                              "Indexed " + std::to_string(files) + "/" + std::to_string(total_) + " files"));
}

}  // namespace brevlo

/*
 * Turns the callbacks of an index run into JSON-RPC progress lines and passes them to the sink,
 * with due() as the one gate for both stages. The walk's counts are stored even when nothing is
 * sent, because the indexing stage adds to them.
 */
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
    // A token of another kind, such as null or an object, counts as no token rather than as an
    // error.
    default:
      return std::nullopt;
  }
}

std::string progress_notification(const JsonValue& token, std::uint64_t progress, std::optional<std::uint64_t> total,
                                  std::string_view message) {
  JsonObject params{{"message", message}, {"progress", progress}, {"progressToken", token}};
  if (total) params.set("total", *total);
  return to_json(JsonObject{
      {"jsonrpc", "2.0"},
      {"method", "notifications/progress"},
      {"params", std::move(params)},
  });
}

ProgressNotifier::ProgressNotifier(JsonValue token, NotificationSink sink, std::chrono::milliseconds interval,
                                   const CancellationFlag* cancellation)
    : token_(std::move(token)),
      sink_(std::move(sink)),
      interval_(interval),
      cancellation_(cancellation),
      last_sent_(std::chrono::steady_clock::now()) {}

void ProgressNotifier::walked(std::uint64_t files) {
  // Stored before the gate: indexed() needs the latest count, also when this call sends nothing.
  walked_ = files;
  if (!due(files)) return;
  sink_(progress_notification(token_, files, std::nullopt, "Walked " + std::to_string(files) + " files"));
}

void ProgressNotifier::collected(std::uint64_t files) { recognised_ = files; }

void ProgressNotifier::indexed(std::uint64_t files, std::uint64_t) {
  // With 120 files walked and 40 recognised, the 12th indexed file reports 132 of 160, above the
  // 120 the walk may have sent last.
  if (!due(walked_ + files)) return;
  sink_(progress_notification(token_, walked_ + files, walked_ + recognised_,
                              "Indexed " + std::to_string(files) + "/" + std::to_string(recognised_) + " files"));
}

bool ProgressNotifier::due(std::uint64_t progress) {
  if (progress <= sent_ || cancelled(cancellation_)) return false;
  const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  if (now - last_sent_ < interval_) return false;
  // Both marks change only once every test has passed, so a refused call does not push back the
  // next notification.
  last_sent_ = now;
  sent_ = progress;
  return true;
}

}  // namespace brevlo

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "indexer/index_options.h"
#include "json/json_value.h"

namespace brevlo {

// Takes one complete JSON-RPC line, without its line feed, to send to the
// client at once.
using NotificationSink = std::function<void(std::string_view line)>;

// The token a client asks progress for: `_meta.progressToken` of the
// request's params, when it is a string or an integer.
std::optional<JsonValue> progress_token(const std::optional<JsonValue>& params);

// {"jsonrpc":"2.0","method":"notifications/progress","params":{"message":..,
// "progress":..,"progressToken":..,"total":..}}
std::string progress_notification(const JsonValue& token, std::uint64_t progress, std::uint64_t total,
                                  std::string_view message);

// Sends notifications/progress for one request while its map is built: the
// files indexed so far of the recognised files, at most once per `interval`
// and none before `interval` has passed, so a short request sends nothing.
// The run's calls never overlap and its counts only grow, so the progress
// sent strictly increases.
class ProgressNotifier final : public IndexProgress {
 public:
  ProgressNotifier(JsonValue token, NotificationSink sink, std::chrono::milliseconds interval);

  void collected(std::uint64_t files) override;
  void indexed(std::uint64_t files, std::uint64_t bytes) override;

 private:
  const JsonValue token_;
  const NotificationSink sink_;
  const std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_sent_;
  std::uint64_t total_ = 0;
};

}  // namespace brevlo

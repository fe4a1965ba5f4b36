#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/cancellation.h"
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
// "progress":..,"progressToken":..,"total":..}}, without `total` when it is
// not known.
std::string progress_notification(const JsonValue& token, std::uint64_t progress, std::optional<std::uint64_t> total,
                                  std::string_view message);

// Sends notifications/progress for one request while its map is built: first
// the files the walk has found so far ("Walked 120 files", no total), then
// the files indexed of the recognised files ("Indexed 12/40 files"), counted
// on from the files walked so that the progress sent strictly increases
// across both (the total is then the files walked and the recognised files).
// At most once per `interval`, none before `interval` has passed, so a short
// request sends nothing, and none once `cancellation` is raised: a cancelled
// request hears nothing more. The run's calls never overlap and its counts
// only grow.
class ProgressNotifier final : public IndexProgress {
 public:
  ProgressNotifier(JsonValue token, NotificationSink sink, std::chrono::milliseconds interval,
                   const CancellationFlag* cancellation = nullptr);

  void walked(std::uint64_t files) override;
  void collected(std::uint64_t files) override;
  void indexed(std::uint64_t files, std::uint64_t bytes) override;

 private:
  // Whether to send `progress` now: it is greater than what was sent last,
  // the interval has passed and the request still runs. Marks it sent.
  bool due(std::uint64_t progress);

  const JsonValue token_;
  const NotificationSink sink_;
  const std::chrono::milliseconds interval_;
  const CancellationFlag* const cancellation_;
  std::chrono::steady_clock::time_point last_sent_;
  std::uint64_t sent_ = 0;       // the last progress sent
  std::uint64_t walked_ = 0;     // files the walk found
  std::uint64_t recognised_ = 0; // of them, files to index
};

}  // namespace brevlo

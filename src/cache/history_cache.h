#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "discovery/change_history.h"
#include "discovery/git_history.h"

namespace brevlo {

// The text a history is kept as on disk for `head` and `limits`, and back:
// nothing for bytes that are not exactly such a text (another key, cut
// short, a flipped byte: a checksum covers it all).
std::string encode_history(const RepositoryHead& head, const HistoryLimits& limits, const ChangeHistory& history);
std::optional<ChangeHistory> decode_history(const RepositoryHead& head, const HistoryLimits& limits,
                                            std::string_view bytes);

// Histories kept so that a tree whose HEAD has not moved is read once: in
// memory, one per repository and mapped folder (a server's trees), and, when
// given a folder, in a small file per repository and mapped folder there
// (beside the extraction cache, so that a new process pays no read either).
// A history is kept under its HEAD commit and limits, and only found for the
// same ones. Files that cannot be read or written are passed over: at worst
// the history is read again. Thread-safe.
class HistoryCache {
 public:
  explicit HistoryCache(std::string folder = {}) : folder_(std::move(folder)) {}

  // The history of `head` within `limits`: kept, or read now and kept.
  std::shared_ptr<const ChangeHistory> history(const RepositoryHead& head, const HistoryLimits& limits);

  // The file a history of this repository and folder is kept in, under `folder`.
  static std::string file_name(const RepositoryHead& head);

 private:
  struct Kept {
    std::string commit;
    HistoryLimits limits;
    std::shared_ptr<const ChangeHistory> history;
  };
  std::string folder_;
  std::mutex mutex_;
  std::map<std::string, Kept> kept_;  // by git directory and prefix
};

}  // namespace brevlo

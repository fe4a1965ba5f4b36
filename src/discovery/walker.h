#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/cancellation.h"
#include "discovery/file_status.h"
#include "discovery/global_excludes.h"

namespace brevlo {

// A regular file the walk yielded, with its status when the caller asked for
// it and the file could still be looked at.
struct WalkedFile {
  std::string path;
  std::optional<FileStatus> status;
};

// Which files get a status: the status costs one fstatat per file, taken on
// the descriptor of the directory being listed.
using StatusWanted = std::function<bool(std::string_view name)>;

// Told how a walk advances, so that a display (or a client waiting on a
// large tree) sees it moving before any file is indexed.
class WalkProgress {
 public:
  virtual ~WalkProgress() = default;
  // After each directory listed: `files` regular files yielded so far.
  virtual void walked(std::uint64_t /*files*/) {}
  // Just before: those files themselves, in the order found (not yet the
  // order the walk returns them in), for a caller that starts on them while
  // the walk goes on. Valid only during the call.
  virtual void found(std::span<const WalkedFile> /*files*/) {}
};

// Who watches a walk: the progress it reports to, and a flag that stops it
// at the next directory (its files so far are returned). Either may be null.
struct WalkWatch {
  WalkProgress* progress = nullptr;
  const CancellationFlag* cancellation = nullptr;
};

// Walks the tree at `root` (a canonical absolute path) under the ignore rules
// and returns every regular file it yields, in walk order. The root itself is
// always yielded: a root that is a regular file gives just itself. Hidden
// entries are walked, symbolic links are never followed nor yielded, mount
// points are crossed, and every error (an unreadable or vanished directory, a
// broken ignore file) is passed over. Files whose name `wants_status` accepts
// carry their status.
std::vector<WalkedFile> walk_regular_files(const std::string& root, const GitUserEnvironment& user,
                                           StatusWanted wants_status = nullptr, const WalkWatch& watch = {});

}  // namespace brevlo

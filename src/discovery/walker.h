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

// Steers a walk that brings part of an earlier one up to date, and sees every
// directory just before it is listed (where a watcher starts watching it, so
// that no change after the listing goes unseen).
class WalkScope {
 public:
  enum class Part {
    Whole,    // listed, its files yielded, every subdirectory walked whole
    Files,    // listed, its files yielded, each subdirectory asked about
    Through,  // listed for its ignore files only, each subdirectory asked about
    Skip,     // not entered: what an earlier walk found below it still holds
  };
  virtual ~WalkScope() = default;
  // Asked for the root and for each subdirectory (not ignored) of a
  // directory walked as Files or Through.
  virtual Part part(const std::string& directory) = 0;
  // Just before `directory`, open at `fd`, is listed.
  virtual void listing(const std::string& directory, int fd) = 0;
  // `directory` is the top of a git repository, whose info/exclude counts.
  virtual void repository_top(const std::string& directory) { (void)directory; }
};

// Who watches a walk: the progress it reports to, a flag that stops it at
// the next directory (its files so far are returned), and the scope that
// steers it (none walks the whole tree). Any may be null.
struct WalkWatch {
  WalkProgress* progress = nullptr;
  const CancellationFlag* cancellation = nullptr;
  WalkScope* scope = nullptr;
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

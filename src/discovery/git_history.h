#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "discovery/change_history.h"

namespace brevlo {

// How much history a read takes. Bounds are counts, never times, so that the
// history read from one HEAD is the same on any machine at any load.
struct HistoryLimits {
  // The newest commits walked from HEAD, merges and large commits included.
  // Each costs a few hundredths of a millisecond to compare with its parent
  // (tokio), up to a few tenths on a tree of deep folders: 500 take about
  // 30 ms of CPU on tokio, whose cold map takes about 1 s on one thread. Past
  // 500 the task benchmark's focused maps showed no more of the files a
  // change needed on six repositories; older commits weigh half or less.
  std::uint32_t commits = 500;
  // A commit that changed more files than this (a rename of a folder, a
  // formatting pass, a release) says little about which files belong
  // together, and is passed over.
  std::uint32_t most_files = 16;

  bool operator==(const HistoryLimits&) const = default;
};

// Where the history of a mapped directory comes from: the repository whose
// work tree holds it, and the commit its HEAD names.
struct RepositoryHead {
  std::string git_directory;  // as the library opened it
  // The mapped root below the work tree's top, "" for the top itself, else
  // ending in '/'.
  std::string prefix;
  std::string commit;  // 40 hex digits

  bool operator==(const RepositoryHead&) const = default;
};

// The repository and HEAD commit of `resolved_root` (a canonical absolute
// path), or nothing: no repository above it, a bare one, a HEAD that names no
// commit yet, or a repository that cannot be read (a broken `.git`, a HEAD
// that names nothing, objects missing). Never an error: history is a hint.
std::optional<RepositoryHead> find_repository_head(const std::string& resolved_root);

// The commits reachable from `head`, newest first by commit time, within
// `limits`: the files each non-merge commit changed against its parent.
// Merges and root commits count towards the limit but give no files. The
// walk stops at the first object that cannot be read (a shallow clone's
// boundary, a partial or damaged object store) and keeps what it read before.
// Empty when the repository cannot be opened.
ChangeHistory read_change_history(const RepositoryHead& head, const HistoryLimits& limits = {});

}  // namespace brevlo

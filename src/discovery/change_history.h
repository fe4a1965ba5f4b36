#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevlo {

// Which files changed together in a repository's recent commits, as read from
// the history reachable from one HEAD: the raw record that the ranking makes
// its co-change weights of. Paths are relative to the mapped root,
// "/"-separated; files outside it are left out of `files` but counted in
// `touched`.
struct ChangeHistory {
  struct Commit {
    // Commits walked before this one, newest first from HEAD: its age.
    std::uint32_t age = 0;
    // Files the whole commit changed, inside the mapped root or not.
    std::uint32_t touched = 0;
    // Indexes into `paths`, ascending: the commit's files below the root.
    std::vector<std::uint32_t> files;

    bool operator==(const Commit&) const = default;
  };

  // The HEAD commit the history was read from, as 40 hex digits.
  std::string head;
  std::vector<std::string> paths;
  // Newest first; only commits that changed at least two files below the root.
  std::vector<Commit> commits;

  bool operator==(const ChangeHistory&) const = default;
};

}  // namespace brevlo

#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "context_map/context_map.h"
#include "discovery/change_history.h"

namespace brevlo::testing {

// One commit of a small history: its age, how many files it touched in all,
// and those of them below the mapped root.
struct Change {
  std::uint32_t age;
  std::uint32_t touched;
  std::vector<std::string> files;
};

// The history of `changes`, newest first as given.
inline ChangeHistory history_of(const std::vector<Change>& changes) {
  ChangeHistory history;
  history.head = std::string(40, 'a');
  for (const Change& change : changes) {
    ChangeHistory::Commit commit{.age = change.age, .touched = change.touched, .files = {}};
    for (const std::string& path : change.files) {
      auto at = std::find(history.paths.begin(), history.paths.end(), path);
      if (at == history.paths.end()) at = history.paths.insert(history.paths.end(), path);
      commit.files.push_back(static_cast<std::uint32_t>(at - history.paths.begin()));
    }
    std::sort(commit.files.begin(), commit.files.end());
    history.commits.push_back(std::move(commit));
  }
  return history;
}

// Entries at `paths`, declaring nothing.
inline std::vector<FileEntry> files_at(const std::vector<std::string>& paths) {
  std::vector<FileEntry> files;
  for (const std::string& path : paths) files.push_back(FileEntry{.path = path, .symbols = {}});
  return files;
}

}  // namespace brevlo::testing

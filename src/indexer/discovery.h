#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "context_map/context_map.h"
#include "indexer/global_excludes.h"

namespace brevlo {

// The canonical absolute form of `root` (realpath). Fails with
// "failed to resolve root path: {root as given}" over the system's error.
Result<std::string> resolve_root(std::string_view root);

// Every regular file below (or at) the resolved root that survives the ignore
// rules, as absolute paths sorted component by component. The global excludes
// file is looked for through the process environment.
std::vector<std::string> collect_files(const std::string& resolved_root);

// The same, with the global excludes file looked for through `user`.
std::vector<std::string> collect_files(const std::string& resolved_root, const GitUserEnvironment& user);

// The entry path of `path`: `resolved_root` removed component-wise, lossy
// UTF-8, backslashes turned into '/'.
std::string relative_entry_path(const std::string& resolved_root, const std::string& path);

// A FileEntry for every recognised file with at least one symbol, in the
// order of `paths`.
std::vector<FileEntry> index_files(const std::string& resolved_root, const std::vector<std::string>& paths);

struct Discovery {
  std::string resolved_root;
  std::vector<FileEntry> files;
  std::uint64_t scanned_files = 0;
};

// resolve_root, collect_files and index_files in one call.
Result<Discovery> discover(std::string_view root);

}  // namespace brevlo

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "context_map/context_map.h"

namespace brevlo {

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

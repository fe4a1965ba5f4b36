#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "context_map/context_map.h"
#include "discovery/walker.h"
#include "indexer/index_options.h"

namespace brevlo {

// A FileEntry for every recognised file with at least one symbol, in the
// order of `files`.
std::vector<FileEntry> index_files(const std::string& resolved_root, const std::vector<WalkedFile>& files,
                                   const IndexOptions& options = {});

// Whether a file of this name is indexed: the walk takes a status of those.
bool is_recognised_file(std::string_view name);

struct Discovery {
  std::string resolved_root;
  std::vector<FileEntry> files;
  std::uint64_t scanned_files = 0;
};

// resolve_root, collect_files and index_files in one call.
Result<Discovery> discover(std::string_view root, const IndexOptions& options = {});

}  // namespace brevlo

#pragma once

#include <string>
#include <vector>

#include "discovery/global_excludes.h"

namespace brevlo {

// Walks the tree at `root` (a canonical absolute path) under the ignore rules
// and returns the full path of every regular file it yields, in walk order.
// The root itself is always yielded: a root that is a regular file gives just
// itself. Hidden entries are walked, symbolic links are never followed nor
// yielded, mount points are crossed, and every error (an unreadable or
// vanished directory, a broken ignore file) is passed over.
std::vector<std::string> walk_regular_files(const std::string& root, const GitUserEnvironment& user);

}  // namespace brevlo

#pragma once

#include <string>
#include <vector>

#include "discovery/global_excludes.h"
#include "discovery/walker.h"

namespace brevlo {

// Every regular file below (or at) the resolved root that survives the ignore
// rules, by absolute path sorted component by component; files whose name
// `wants_status` accepts carry their status from the walk. The global
// excludes file is looked for through `user`. `watch` sees the walk and may
// stop it early.
std::vector<WalkedFile> collect_files(const std::string& resolved_root, const GitUserEnvironment& user,
                                      StatusWanted wants_status = nullptr, const WalkWatch& watch = {});

// The order collect_files sorts by: byte order with '/' below every other
// byte, so that paths compare component by component.
bool component_order(const std::string& a, const std::string& b);

// The entry path of `path`: `resolved_root` removed component-wise, lossy
// UTF-8, backslashes turned into '/'.
std::string relative_entry_path(const std::string& resolved_root, const std::string& path);

}  // namespace brevlo

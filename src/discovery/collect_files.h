#pragma once

#include <string>
#include <vector>

#include "discovery/global_excludes.h"

namespace brevlo {

// Every regular file below (or at) the resolved root that survives the ignore
// rules, as absolute paths sorted component by component. The global excludes
// file is looked for through the process environment.
std::vector<std::string> collect_files(const std::string& resolved_root);

// The same, with the global excludes file looked for through `user`.
std::vector<std::string> collect_files(const std::string& resolved_root, const GitUserEnvironment& user);

// The entry path of `path`: `resolved_root` removed component-wise, lossy
// UTF-8, backslashes turned into '/'.
std::string relative_entry_path(const std::string& resolved_root, const std::string& path);

}  // namespace brevlo

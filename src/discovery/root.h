#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace brevlo {

// The canonical absolute form of `root` (realpath). Fails with
// "failed to resolve root path: {root as given}" over the system's error, the
// root made text with lossy_utf8.
Result<std::string> resolve_root(std::string_view root);

}  // namespace brevlo

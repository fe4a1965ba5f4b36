#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace brevlo {

// The canonical absolute form of `root` (realpath). Fails with
// "failed to resolve root path: {root as given}" over the system's error, the
// root made text with lossy_utf8.
Result<std::string> resolve_root(std::string_view root);

// Where `path` (absolute, or relative to `resolved_root`) lies below the
// root, as a "/"-separated path relative to it ("" for the root itself),
// after symbolic links are followed. Refused (ErrorKind::Refused) with
// "{what} not found: {path}" when nothing is there, "{what} is outside the
// mapped directory {root}: {path}" when it lies elsewhere, and "{what} cannot
// be resolved: {path}" for any other failure.
Result<std::string> path_below_root(const std::string& resolved_root, std::string_view path,
                                    std::string_view what = "focus path");

}  // namespace brevlo

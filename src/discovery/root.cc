#include "discovery/root.h"

#include <stdlib.h>

#include <cerrno>
#include <memory>

namespace brevlo {

Result<std::string> resolve_root(std::string_view root) {
  std::string given(root);
  // The system takes the path as a C string, which would end it at a NUL and
  // resolve some other directory; no real path holds one.
  if (given.find('\0') != std::string::npos) return Error("failed to resolve root path: " + given, os_error(EINVAL));
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(given.c_str(), nullptr), &::free);
  if (!resolved) {
    int error = errno;
    return Error("failed to resolve root path: " + given, os_error(error));
  }
  return std::string(resolved.get());
}

}  // namespace brevlo

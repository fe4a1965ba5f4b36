#include "discovery/root.h"

#include <stdlib.h>

#include <cerrno>
#include <memory>

#include "common/utf8.h"

namespace brevlo {
namespace {

// The message quotes the path as text: a path may hold any bytes, but every
// message reaches a terminal or a JSON string, so invalid sequences become
// U+FFFD like every other path the program prints.
Error unresolved(std::string_view root, int error) {
  return Error("failed to resolve root path: " + lossy_utf8(root), os_error(error));
}

}  // namespace

Result<std::string> resolve_root(std::string_view root) {
  std::string given(root);
  // The system takes the path as a C string, which would end it at a NUL and
  // resolve some other directory; no real path holds one.
  if (given.find('\0') != std::string::npos) return unresolved(given, EINVAL);
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(given.c_str(), nullptr), &::free);
  if (!resolved) return unresolved(given, errno);
  return std::string(resolved.get());
}

}  // namespace brevlo

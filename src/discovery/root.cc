#include "discovery/root.h"

#include <stdlib.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "common/paths.h"
#include "common/utf8.h"

namespace brevlo {
namespace {

// The message quotes the path as text: a path may hold any bytes, but every
// message reaches a terminal or a JSON string, so invalid sequences become
// U+FFFD like every other path the program prints.
Error unresolved(std::string_view root, int error) {
  return Error("failed to resolve root path: " + lossy_utf8(root), os_error(error));
}

Error refused_focus(std::string what, std::string_view path, std::optional<Error> cause = std::nullopt) {
  Error error = cause ? Error(std::move(what) + lossy_utf8(path), std::move(*cause))
                      : Error(std::move(what) + lossy_utf8(path));
  error.kind = ErrorKind::Refused;
  return error;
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

Result<std::string> path_below_root(const std::string& resolved_root, std::string_view path, std::string_view what) {
  const std::string subject(what);
  std::string joined = path.starts_with('/') ? std::string(path) : resolved_root + "/" + std::string(path);
  if (joined.find('\0') != std::string::npos) {
    return refused_focus(subject + " cannot be resolved: ", path, os_error(EINVAL));
  }
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(joined.c_str(), nullptr), &::free);
  if (!resolved) {
    if (errno == ENOENT) return refused_focus(subject + " not found: ", path);
    return refused_focus(subject + " cannot be resolved: ", path, os_error(errno));
  }
  const std::string_view full(resolved.get());
  if (!is_at_or_below(resolved_root, full)) {
    return refused_focus(subject + " is outside the mapped directory " + lossy_utf8(resolved_root) + ": ", path);
  }
  std::string_view below = full.substr(resolved_root.size());
  while (below.starts_with('/')) below.remove_prefix(1);
  return std::string(below);
}

}  // namespace brevlo

#include "common/paths.h"

namespace brevlo {

bool is_at_or_below(std::string_view root, std::string_view path) {
  if (!path.starts_with(root)) return false;
  return path.size() == root.size() || root.ends_with('/') || path[root.size()] == '/';
}

}  // namespace brevlo

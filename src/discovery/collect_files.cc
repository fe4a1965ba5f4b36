/*
 * Puts the walked files in an order that does not depend on how the walk delivers them, and turns
 * a path into root-relative text.
 */
#include "discovery/collect_files.h"

#include <algorithm>
#include <string_view>

#include "common/paths.h"
#include "common/utf8.h"
#include "discovery/walker.h"

namespace brevlo {
// A component that is a prefix of another comes first.
bool component_order(const std::string& a, const std::string& b) {
  auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  // Equal paths end here too: std::sort needs false for them.
  if (ib == b.end()) return false;
  if (ia == a.end()) return true;
  // '/' ranks below every other byte, so "a/b" sorts before "a-b" although '-' is the smaller
  // byte.
  auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
  return rank(*ia) < rank(*ib);
}

std::vector<WalkedFile> collect_files(const std::string& resolved_root, const GitUserEnvironment& user,
                                      StatusWanted wants_status, const WalkWatch& watch) {
  std::vector<WalkedFile> files = walk_regular_files(resolved_root, user, wants_status, watch);
  std::sort(files.begin(), files.end(),
            [](const WalkedFile& a, const WalkedFile& b) { return component_order(a.path, b.path); });
  return files;
}

std::string relative_entry_path(const std::string& resolved_root, const std::string& path) {
  std::string_view rest = path;
  // A path outside the root keeps its full text.
  if (is_at_or_below(resolved_root, path)) {
    rest.remove_prefix(resolved_root.size());
    if (rest.starts_with('/')) rest.remove_prefix(1);
  }
  std::string text = lossy_utf8(rest);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace brevlo

#include "ranking/focus.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>

namespace brevlo {
namespace {

constexpr std::size_t kShortestMention = 3;

bool starts_name(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == '$' || byte >= 0x80;
}

bool continues_name(unsigned char byte) { return starts_name(byte) || (byte >= '0' && byte <= '9'); }

// `path` and every folder above it, the root ("") last.
template <typename Visit>
void for_path_and_folders(std::string_view path, Visit visit) {
  while (true) {
    if (!visit(path) || path.empty()) return;
    const std::size_t slash = path.rfind('/');
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  }
}

// Whether `place` (a path, or a folder; "" is the root) is `path` or a
// folder above it.
bool place_holds(std::string_view place, std::string_view path) {
  return place.empty() ||
         (path.starts_with(place) && (path.size() == place.size() || path[place.size()] == '/'));
}

}  // namespace

std::vector<std::uint8_t> paths_in_focus(std::span<const std::string_view> paths,
                                         std::span<const std::string> focus) {
  std::vector<std::uint8_t> in_focus(paths.size(), 0);
  if (focus.empty() || paths.empty()) return in_focus;
  if (focus.size() <= kFocusPathsSearched) {
    // A request's usual focus is a file or two: the paths are searched for
    // each place, which costs less than a table of every folder of the tree.
    std::vector<std::string_view> targets;
    for (const std::string& given : focus) {
      for_path_and_folders(given, [&](std::string_view place) {
        const bool held = std::any_of(paths.begin(), paths.end(),
                                      [&](std::string_view path) { return place_holds(place, path); });
        if (held) targets.push_back(place);
        return !held;
      });
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
      in_focus[i] = std::any_of(targets.begin(), targets.end(),
                                [&](std::string_view place) { return place_holds(place, paths[i]); });
    }
    return in_focus;
  }
  // Every path and every folder that holds one.
  std::unordered_set<std::string_view> held;
  for (const std::string_view path : paths) {
    for_path_and_folders(path, [&](std::string_view place) { return held.insert(place).second; });
  }
  held.insert("");
  // Each focus path, or the nearest folder above it that holds a path.
  std::unordered_set<std::string_view> targets;
  for (const std::string& given : focus) {
    for_path_and_folders(given, [&](std::string_view place) {
      if (!held.contains(place)) return true;
      targets.insert(place);
      return false;
    });
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    for_path_and_folders(paths[i], [&](std::string_view place) {
      if (targets.contains(place)) in_focus[i] = 1;
      return in_focus[i] == 0;
    });
  }
  return in_focus;
}

std::vector<std::string> mentioned_names(std::span<const std::string_view> texts) {
  std::vector<std::string> names;
  // Views into the texts, which outlive the call: a name is checked against
  // those before it in constant time, not by a walk over them.
  std::unordered_set<std::string_view> seen;
  for (const std::string_view text : texts) {
    std::size_t i = 0;
    while (i < text.size()) {
      if (!continues_name(static_cast<unsigned char>(text[i]))) {
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      while (end < text.size() && continues_name(static_cast<unsigned char>(text[end]))) ++end;
      const std::string_view word = text.substr(i, end - i);
      if (starts_name(static_cast<unsigned char>(word.front())) && word.size() >= kShortestMention &&
          seen.insert(word).second) {
        names.emplace_back(word);
      }
      i = end;
    }
  }
  return names;
}

std::vector<std::string> mentioned_names(std::string_view text) { return mentioned_names({&text, 1}); }

}  // namespace brevlo

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevlo {

// What an agent is working on, for the ranking by references.
struct Focus {
  // Files or directories worked on. A request gives them absolute or
  // relative to the mapped directory; the run hands them to the ranking
  // relative to the root, "/"-separated, "" for the root itself.
  std::vector<std::string> paths{};
  // Names the agent works with.
  std::vector<std::string> mentions{};

  bool empty() const { return paths.empty() && mentions.empty(); }
  bool operator==(const Focus&) const = default;
};

// The most a request may ask of a focus: bytes of mention text in all, and
// focus paths. Both are handled in time linear in their size; the caps keep
// one request's share of memory and time small beside the map's, and a
// request past them is refused whole rather than cut short silently.
inline constexpr std::size_t kMaxMentionBytes = std::size_t{4} << 20;
inline constexpr std::size_t kMaxFocusPaths = 10'000;

// Up to this many focus paths, paths_in_focus searches the paths for each
// of them and the folders above it; more go through a table of every folder.
inline constexpr std::size_t kFocusPathsSearched = 8;

// Per path of `paths` (relative to the root, "/"-separated), whether it lies
// at or below one of the `focus` paths. A focus path below which no path
// lies stands for the nearest directory above it below which some do ("" is
// the root). Linear in the paths' bytes and the focus paths' (times the
// depth of a path).
std::vector<std::uint8_t> paths_in_focus(std::span<const std::string_view> paths,
                                         std::span<const std::string> focus);

// The names in free text, each once, in the order they first appear: runs of
// ASCII letters, digits, '_', '$' and non-ASCII bytes that do not start with
// a digit, of at least three bytes. Shorter ones ("a", "is", "of") are words
// of the text far more often than names an agent means. Linear in the
// text's bytes.
std::vector<std::string> mentioned_names(std::string_view text);
// The same over several texts, each name once over all of them.
std::vector<std::string> mentioned_names(std::span<const std::string_view> texts);

}  // namespace brevlo

#pragma once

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

// The names in free text, each once, in the order they first appear: runs of
// ASCII letters, digits, '_', '$' and non-ASCII bytes that do not start with
// a digit, of at least three bytes. Shorter ones ("a", "is", "of") are words
// of the text far more often than names an agent means.
std::vector<std::string> mentioned_names(std::string_view text);

}  // namespace brevlo

/*
 * Weighs the current resident page count against the one the previous release left, to tell
 * whether another release is worth its cost.
 */
#include "mcp/memory_release.h"

#include <optional>
#include <string>

#include "common/file_reading.h"

namespace brevlo {

bool MemoryRelease::after_request() {
  const std::uint64_t now = resident_();
  // A zero on either side means the count is unknown or nothing was released yet, so the test
  // falls through to a release.
  if (now != 0 && after_last_ != 0 && now <= after_last_ + slack_pages_) return false;
  release_();
  after_last_ = resident_();
  return true;
}

std::uint64_t resident_pages() {
  // "size resident shared text lib data dt", in pages.
  const std::optional<std::string> statm = read_text_file("/proc/self/statm");
  if (!statm) return 0;
  const std::size_t space = statm->find(' ');
  if (space == std::string::npos) return 0;
  std::uint64_t pages = 0;
  for (std::size_t i = space + 1; i < statm->size() && (*statm)[i] >= '0' && (*statm)[i] <= '9'; ++i) {
    pages = pages * 10 + static_cast<std::uint64_t>((*statm)[i] - '0');
  }
  return pages;
}

}  // namespace brevlo
